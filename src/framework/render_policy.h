// How the web views draw: with the web engine's accelerated compositing, as
// it does by default, or without it. On software GL (Mesa's llvmpipe or
// softpipe, no GPU render node) the composited path costs memory and CPU for
// nothing and its GL work is where the web process died, so such machines
// draw without it; a real GPU keeps the engine's default untouched.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lyrvan::fw {

enum class Rendering {
    EngineDefault,  // leave the engine's policy as it is (a GPU is there)
    Accelerated,    // asked for: always composite
    Software,       // no compositing: the page is painted by the CPU
};

// What the machine offers, as read from the environment and /sys.
struct GpuFacts {
    std::optional<std::string> forced;           // LYRVAN_GPU
    std::optional<std::string> libgl_software;   // LIBGL_ALWAYS_SOFTWARE
    std::optional<std::string> gallium_driver;   // GALLIUM_DRIVER
    std::vector<std::string> render_node_drivers;  // kernel driver of each /dev/dri/renderD*
};

struct RenderingChoice {
    Rendering rendering;
    std::string why;  // for the log line
};

// LYRVAN_GPU=on or off (also 1/0, yes/no) forces either way; otherwise
// software GL asked for in Mesa's environment, or no render node of a GPU
// driver, means software.
RenderingChoice choose_rendering(const GpuFacts& facts);

// Reads the facts of this machine (environment and /sys/class/drm).
GpuFacts read_gpu_facts();

// Before the display opens: a page painted by the CPU uses none of the
// toolkit's GL, so GTK is told not to probe GLX for GL visuals then (unless
// GDK_GL is set already). Mesa's software GLX has faulted inside that probe,
// before any window showed.
void prepare_toolkit(Rendering rendering);

// The root element's class that tells the page it is drawn without a
// compositor (where backdrop filters draw nothing).
inline constexpr const char* kNoCompositingClass = "plx-no-compositing";

// The script, run at document start before the first paint, that marks the
// page's root with kNoCompositingClass; empty when the page is composited.
std::string rendering_page_script(Rendering rendering);

}  // namespace lyrvan::fw
