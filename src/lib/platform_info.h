// "platform_info": what the program was built for.
#pragma once

#include <nlohmann/json.hpp>

namespace lyrvan {

struct PlatformInfo {
    const char* os;
    const char* arch;
    const char* family;
};

// Constants of the build, not asked of the running system.
PlatformInfo platform_info();

// {"os":…,"arch":…,"family":…}, members in that order.
nlohmann::ordered_json platform_info_to_json(const PlatformInfo& info);

}  // namespace lyrvan
