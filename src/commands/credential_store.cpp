/*
 * Both builders only prefix the detail text, so the page tells the two kinds apart by their
 * wording.
 */
#include "commands/credential_store.h"

namespace lyrvan {

Error storage_access_error(const std::string& detail) {
    return make_error("Couldn't access platform secure storage: " + detail);
}

Error storage_failure_error(const std::string& detail) {
    return make_error("Platform secure storage failure: " + detail);
}

}  // namespace lyrvan
