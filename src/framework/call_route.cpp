/*
 * Builds the error text for a command that nothing handles.
 */
#include "call_route.h"

namespace lyrvan::fw {

std::string not_found_text(std::string_view name) { return "Command " + std::string(name) + " not found"; }

}  // namespace lyrvan::fw
