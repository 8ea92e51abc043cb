/*
 * Turns facts about the machine into one Rendering value with its reason, then applies it to the
 * toolkit and to the page. read_gpu_facts does the reading, while choose_rendering depends on its
 * argument alone. prepare_toolkit changes the process environment, so it belongs before GTK
 * starts.
 */
#include "render_policy.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace lyrvan::fw {

namespace {

// Changes ASCII letters only, whatever the locale.
std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
}

// An unset variable and an unknown word such as "auto" both give nullopt, which leaves the choice
// to the later checks.
std::optional<bool> switch_value(const std::optional<std::string>& v) {
    if (!v) return std::nullopt;
    const std::string s = lower(*v);
    if (s == "on" || s == "1" || s == "yes" || s == "true") return true;
    if (s == "off" || s == "0" || s == "no" || s == "false") return false;
    return std::nullopt;
}

// Kernel drivers that expose a render node without a GPU behind it.
bool software_node(const std::string& driver) { return driver == "vgem" || driver == "vkms"; }

std::optional<std::string> env(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
}

}  // namespace

// The first rule that matches wins, so LYRVAN_GPU=on beats LIBGL_ALWAYS_SOFTWARE=1.
RenderingChoice choose_rendering(const GpuFacts& facts) {
    if (auto forced = switch_value(facts.forced))
        return *forced ? RenderingChoice{Rendering::Accelerated, "LYRVAN_GPU asks for acceleration"}
                       : RenderingChoice{Rendering::Software, "LYRVAN_GPU turns acceleration off"};
    // Mesa reads any value but "0" and "false" as yes.
    if (facts.libgl_software && !facts.libgl_software->empty() && *facts.libgl_software != "0" &&
        lower(*facts.libgl_software) != "false")
        return {Rendering::Software, "LIBGL_ALWAYS_SOFTWARE asks for software GL"};
    if (facts.gallium_driver) {
        const std::string g = lower(*facts.gallium_driver);
        if (g == "llvmpipe" || g == "softpipe" || g == "swr")
            return {Rendering::Software, "GALLIUM_DRIVER asks for " + g};
    }
    const auto& drivers = facts.render_node_drivers;
    // One real driver is enough: "vgem" with "i915" keeps the engine's default, "vgem" alone means
    // software. An "unknown" driver counts as real.
    if (std::any_of(drivers.begin(), drivers.end(), [](const std::string& d) { return !software_node(d); }))
        return {Rendering::EngineDefault, "a GPU render node is present"};
    return {Rendering::Software, drivers.empty() ? "no GPU render node (software GL)"
                                                 : "only software render nodes (software GL)"};
}

GpuFacts read_gpu_facts() {
    GpuFacts f;
    f.forced = env("LYRVAN_GPU");
    f.libgl_software = env("LIBGL_ALWAYS_SOFTWARE");
    f.gallium_driver = env("GALLIUM_DRIVER");
    namespace fs = std::filesystem;
    std::error_code ec;
    // If the folder cannot be opened, ec makes the loop empty and the list of drivers stays empty.
    for (const auto& entry : fs::directory_iterator("/sys/class/drm", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("renderD", 0) != 0) continue;
        std::error_code ec2;
        // The link's last part is the driver's name: a target ending in "drivers/i915" gives
        // "i915".
        const fs::path driver = fs::read_symlink(entry.path() / "device" / "driver", ec2);
        f.render_node_drivers.push_back(ec2 ? std::string("unknown") : driver.filename().string());
    }
    return f;
}

void prepare_toolkit(Rendering rendering) {
    if (rendering == Rendering::Software) setenv("GDK_GL", "disable", 0);
}

std::string rendering_page_script(Rendering rendering) {
    if (rendering != Rendering::Software) return {};
    // At document start the parser has just made the root element; should it
    // not exist yet, the class goes on as soon as it does.
    return std::string("(function(){var c='") + kNoCompositingClass +
           "';var d=document.documentElement;if(d){d.classList.add(c);return;}"
           "new MutationObserver(function(_,o){var r=document.documentElement;"
           "if(r){r.classList.add(c);o.disconnect();}}).observe(document,{childList:true});})();";
}

}  // namespace lyrvan::fw
