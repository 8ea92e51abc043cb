/*
 * Reports the operating system and processor architecture chosen by compiler macros, and turns
 * them into a JSON object.
 */
#include "platform_info.h"

namespace lyrvan {

PlatformInfo platform_info() {
#if defined(__linux__)
    const char* os = "linux";
#elif defined(__APPLE__)
    const char* os = "macos";
#else
    const char* os = "unknown";
#endif
#if defined(__x86_64__)
    const char* arch = "x86_64";
#elif defined(__aarch64__)
    const char* arch = "aarch64";
#else
    const char* arch = "unknown";
#endif
    // The members point at string literals, so copies of the struct stay valid for the whole run.
    return PlatformInfo{os, arch, "unix"};
}

nlohmann::ordered_json platform_info_to_json(const PlatformInfo& info) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["os"] = info.os;
    j["arch"] = info.arch;
    j["family"] = info.family;
    return j;
}

}  // namespace lyrvan
