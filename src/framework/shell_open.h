// Opening an address with the user's default application.
#pragma once

#include <string>

#include "result.h"

namespace lyrvan::fw {

// Only http(s), mailto and tel addresses; started as "xdg-open" with
// external_address_text(ADDRESS) from an argument vector, never through a shell. Does
// not wait for the program.
Status open_with_default_app(const std::string& address);

std::string refused_address_text(const std::string& address);

}  // namespace lyrvan::fw
