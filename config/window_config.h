// The description of one window: the main window of the configuration, and the
// same record when the page asks the framework to create a window.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "checked.h"

namespace lyrvan::config {

// Where a window's web view starts: a path of the embedded page, or a web address.
struct WindowUrl {
    enum Kind { App, External } kind = App;
    std::string value = "index.html";
    bool operator==(const WindowUrl&) const = default;
};

struct LogicalSize {
    double width = 0;
    double height = 0;
    bool operator==(const LogicalSize&) const = default;
};
struct LogicalPosition {
    double x = 0;
    double y = 0;
    bool operator==(const LogicalPosition&) const = default;
};
struct Color {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Color&) const = default;
};

enum class Theme { Light, Dark };
enum class TitleBarStyle { Visible, Transparent, Overlay };
enum class BackgroundThrottling { Disabled, Suspend, Throttle };
enum class ScrollBarStyle { Default, FluentOverlay };

// Keep the window inside the work area; a margin when given.
struct PreventOverflow {
    LogicalSize margin;
    bool operator==(const PreventOverflow&) const = default;
};

struct WindowEffects {
    std::vector<std::string> effects;
    std::optional<std::string> state;
    std::optional<double> radius;
    std::optional<Color> color;
    bool operator==(const WindowEffects&) const = default;
};

// Every setting, in the order of the JSON keys of kWindowConfigKeys. Defaults
// are the framework's defaults.
struct WindowConfig {
    std::string label = "main";
    bool create = true;
    WindowUrl url;
    std::optional<std::string> user_agent;
    bool drag_drop_enabled = true;
    bool center = false;
    std::optional<double> x;
    std::optional<double> y;
    double width = 800;
    double height = 600;
    std::optional<double> min_width;
    std::optional<double> min_height;
    std::optional<double> max_width;
    std::optional<double> max_height;
    std::optional<PreventOverflow> prevent_overflow;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    std::string title = "Lyrvan app";
    bool fullscreen = false;
    bool focus = true;
    bool focusable = true;
    bool transparent = false;
    bool maximized = false;
    bool visible = true;
    bool decorations = true;
    bool always_on_bottom = false;
    bool always_on_top = false;
    bool visible_on_all_workspaces = false;
    bool content_protected = false;
    bool skip_taskbar = false;
    std::optional<std::string> window_classname;
    std::optional<Theme> theme;
    TitleBarStyle title_bar_style = TitleBarStyle::Visible;
    std::optional<LogicalPosition> traffic_light_position;
    bool hidden_title = false;
    bool accept_first_mouse = false;
    std::optional<std::string> tabbing_identifier;
    std::optional<std::string> additional_browser_args;
    bool shadow = true;
    std::optional<WindowEffects> window_effects;
    bool incognito = false;
    std::optional<std::string> parent;
    std::optional<std::string> proxy_url;
    bool zoom_hotkeys_enabled = false;
    bool browser_extensions_enabled = false;
    bool use_https_scheme = false;
    std::optional<bool> devtools;
    std::optional<Color> background_color;
    std::optional<BackgroundThrottling> background_throttling;
    bool javascript_disabled = false;
    bool allow_link_preview = true;
    bool disable_input_accessory_view = false;
    std::optional<std::string> data_directory;
    std::optional<std::array<std::uint8_t, 16>> data_store_identifier;
    ScrollBarStyle scroll_bar_style = ScrollBarStyle::Default;
    std::optional<std::string> activity_name;
    std::optional<std::string> created_by_activity_name;
    std::optional<std::string> requested_by_scene_identifier;
    bool general_autofill_enabled = true;

    bool operator==(const WindowConfig&) const = default;
};

// The 61 JSON keys, in declaration order.
extern const std::array<std::string_view, 61> kWindowConfigKeys;

// The main window of the program: title "Lyrvan Desktop", 1360 x 900, at least
// 900 x 600, overlay title bar with a hidden title.
WindowConfig main_window_config();

// Reads a window description the page sent (a JSON object). Keys are the
// camel-case names above; a key of several words is also accepted in
// hyphenated lower case ("min-width"), except windowClassname, and
// "disable_input_accessory_view" stands for disableInputAccessoryView. Keys
// it does not know are ignored; a value of the wrong kind is an error naming
// the key.
Checked<WindowConfig> window_config_from_json(const nlohmann::ordered_json& value);

// The camel-case JSON form (absent optionals are left out).
nlohmann::ordered_json window_config_to_json(const WindowConfig& config);

}  // namespace lyrvan::config
