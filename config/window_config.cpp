/*
 * Converts a window description between JSON and WindowConfig, and supplies the built-in
 * description of the main window. Both directions walk the one table returned by fields(), where
 * an entry pairs a JSON key with a reader and a writer, so a key is described in one place.
 * Readers check the type of a value before taking it and call bad() on a mismatch; its exception
 * leaves the walk, and window_config_from_json turns it into a Failure. Keys missing from the JSON
 * leave the defaults of WindowConfig in place, and optional members that are unset are left out of
 * the written JSON.
 */
#include "window_config.h"

#include <cctype>
#include <functional>

#include "web_address.h"

namespace lyrvan::config {

using Json = nlohmann::ordered_json;

// The same keys in the same order as the table in fields(), so a new key has to be added to both.
// The size must grow with the list: one name too many does not compile, but one too few leaves an
// empty entry at the end.
const std::array<std::string_view, 61> kWindowConfigKeys = {
    "label", "create", "url", "userAgent", "dragDropEnabled", "center", "x", "y", "width", "height",
    "minWidth", "minHeight", "maxWidth", "maxHeight", "preventOverflow", "resizable", "maximizable",
    "minimizable", "closable", "title", "fullscreen", "focus", "focusable", "transparent", "maximized",
    "visible", "decorations", "alwaysOnBottom", "alwaysOnTop", "visibleOnAllWorkspaces", "contentProtected",
    "skipTaskbar", "windowClassname", "theme", "titleBarStyle", "trafficLightPosition", "hiddenTitle",
    "acceptFirstMouse", "tabbingIdentifier", "additionalBrowserArgs", "shadow", "windowEffects", "incognito",
    "parent", "proxyUrl", "zoomHotkeysEnabled", "browserExtensionsEnabled", "useHttpsScheme", "devtools",
    "backgroundColor", "backgroundThrottling", "javascriptDisabled", "allowLinkPreview",
    "disableInputAccessoryView", "dataDirectory", "dataStoreIdentifier", "scrollBarStyle", "activityName",
    "createdByActivityName", "requestedBySceneIdentifier", "generalAutofillEnabled"};

// Members not set here keep the defaults of WindowConfig. The opening size of 1360 by 900 lies
// above the minimum of 900 by 600; keep it so when changing either.
WindowConfig main_window_config() {
    WindowConfig w;
    w.label = "main";
    w.create = true;
    w.url = WindowUrl{WindowUrl::App, "index.html"};
    w.title = "Lyrvan Desktop";
    w.width = 1360;
    w.height = 900;
    w.min_width = 900;
    w.min_height = 600;
    w.title_bar_style = TitleBarStyle::Overlay;
    w.hidden_title = true;
    return w;
}

namespace {

// Thrown only inside this file, to leave the reader at the first bad value;
// window_config_from_json turns it into a Failure.
struct BadValue {
    // The complete sentence for the caller; it becomes the text of the Failure unchanged.
    std::string message;
};

// bad("x", "a number") gives "invalid window description: `x` must be a number". Being noreturn,
// it lets read_enum end in a call to it without returning a value.
[[noreturn]] void bad(std::string_view key, std::string_view expected) {
    throw BadValue{"invalid window description: `" + std::string(key) + "` must be " + std::string(expected)};
}

// The type check must come before get() here and in the readers below: on a wrong type get()
// throws the JSON library's own exception, which window_config_from_json does not catch.
bool read_bool(std::string_view key, const Json& v) {
    if (!v.is_boolean()) bad(key, "true or false");
    return v.get<bool>();
}
double read_number(std::string_view key, const Json& v) {
    if (!v.is_number()) bad(key, "a number");
    return v.get<double>();
}
std::string read_string(std::string_view key, const Json& v) {
    if (!v.is_string()) bad(key, "a string");
    return v.get<std::string>();
}
// A JSON null clears the member, whereas read_string alone would refuse it. The keys read this way
// therefore accept null as "not set".
std::optional<std::string> read_opt_string(std::string_view key, const Json& v) {
    if (v.is_null()) return std::nullopt;
    return read_string(key, v);
}
std::optional<double> read_opt_number(std::string_view key, const Json& v) {
    if (v.is_null()) return std::nullopt;
    return read_number(key, v);
}
std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Takes whole numbers only, so 1.0 is refused. The order of the tests matters, as get() on a
// string would throw. An unsigned value too large for long long turns negative in the conversion
// and is refused as well.
std::uint8_t read_byte(std::string_view key, const Json& v) {
    if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > 255) bad(key, "made of numbers 0 to 255");
    return std::uint8_t(v.get<int>());
}

// Accepts three forms: a hex string with or without '#', a list of three or four numbers, and an
// object with "red", "green" and "blue". Alpha may be left out in each and is then 255, fully
// opaque. "#ff8000" and [255, 128, 0] both give 255, 128, 0, 255.
Color read_color(std::string_view key, const Json& v) {
    Color c;
    if (v.is_string()) {
        std::string s = v.get<std::string>();
        if (!s.empty() && s[0] == '#') s = s.substr(1);
        if (s.size() != 6 && s.size() != 8) bad(key, "a colour \"#rrggbb\" or \"#rrggbbaa\"");
        for (char ch : s)
            if (!std::isxdigit(static_cast<unsigned char>(ch))) bad(key, "a colour \"#rrggbb\" or \"#rrggbbaa\"");
        // Each pair of digits is one component, with i as the offset of its first digit. stoi
        // cannot throw here, because the length and the digits have been checked above.
        auto byte = [&](std::size_t i) { return std::uint8_t(std::stoi(s.substr(i, 2), nullptr, 16)); };
        c = {byte(0), byte(2), byte(4), s.size() == 8 ? byte(6) : std::uint8_t(255)};
    } else if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
        c = {read_byte(key, v[0]), read_byte(key, v[1]), read_byte(key, v[2]),
             v.size() == 4 ? read_byte(key, v[3]) : std::uint8_t(255)};
    } else if (v.is_object() && v.contains("red") && v.contains("green") && v.contains("blue")) {
        c = {read_byte(key, v["red"]), read_byte(key, v["green"]), read_byte(key, v["blue"]),
             v.contains("alpha") ? read_byte(key, v["alpha"]) : std::uint8_t(255)};
    } else {
        bad(key, "a colour");
    }
    return c;
}

// Writes the list form with alpha whatever form was read, so "#ff8000" comes back as [255, 128, 0,
// 255], which read_color accepts again.
Json color_json(const Color& c) { return Json::array({c.r, c.g, c.b, c.a}); }

// One row of a table that ties an enum value to its JSON spelling. The tables below serve both
// read_enum and enum_name, so a new enum value needs a row here to be readable and to be written
// under its own name.
template <class E>
struct Names {
    E value;
    std::string_view name;
};
constexpr Names<Theme> kThemes[] = {{Theme::Light, "light"}, {Theme::Dark, "dark"}};
constexpr Names<TitleBarStyle> kTitleBars[] = {
    {TitleBarStyle::Visible, "Visible"}, {TitleBarStyle::Transparent, "Transparent"}, {TitleBarStyle::Overlay, "Overlay"}};
constexpr Names<BackgroundThrottling> kThrottling[] = {{BackgroundThrottling::Disabled, "disabled"},
                                                       {BackgroundThrottling::Suspend, "suspend"},
                                                       {BackgroundThrottling::Throttle, "throttle"}};
constexpr Names<ScrollBarStyle> kScrollBars[] = {{ScrollBarStyle::Default, "default"},
                                                 {ScrollBarStyle::FluentOverlay, "fluentOverlay"}};

// Compares in lower case on both sides, so "overlay" and "OVERLAY" both match "Overlay". A value
// that is not a string, null included, falls through to the same error as an unknown name; readers
// of optional members handle null before calling this.
template <class E, std::size_t N>
E read_enum(std::string_view key, const Json& v, const Names<E> (&names)[N], std::string_view expected) {
    if (v.is_string()) {
        std::string s = lower(v.get<std::string>());
        for (const auto& n : names)
            if (lower(std::string(n.name)) == s) return n.value;
    }
    bad(key, expected);
}
template <class E, std::size_t N>
std::string_view enum_name(E value, const Names<E> (&names)[N]) {
    for (const auto& n : names)
        if (n.value == value) return n.name;
    // A value without a row is written under the first name of its table.
    return names[0].name;
}

// One key of the window description. read stores a JSON value in the member or throws BadValue;
// write adds the key to the object, or leaves it out when an optional member is unset.
struct Field {
    std::string_view key;
    std::function<void(WindowConfig&, const Json&)> read;
    std::function<void(const WindowConfig&, Json&)> write;
};

// The macros build a Field for a plain member, with KEY as its JSON name and MEMBER as its name in
// WindowConfig. KEY must be a string literal, since the lambdas capture nothing. A boolean is
// always written and does not accept null.
#define LYRVAN_BOOL(KEY, MEMBER)                                                         \
    Field {                                                                              \
        KEY, [](WindowConfig& w, const Json& v) { w.MEMBER = read_bool(KEY, v); },       \
            [](const WindowConfig& w, Json& j) { j[KEY] = w.MEMBER; }                    \
    }
// An unset number writes no key at all, rather than null.
#define LYRVAN_OPT_NUMBER(KEY, MEMBER)                                                   \
    Field {                                                                              \
        KEY, [](WindowConfig& w, const Json& v) { w.MEMBER = read_opt_number(KEY, v); }, \
            [](const WindowConfig& w, Json& j) {                                         \
                if (w.MEMBER) j[KEY] = *w.MEMBER;                                        \
            }                                                                            \
    }
#define LYRVAN_OPT_STRING(KEY, MEMBER)                                                   \
    Field {                                                                              \
        KEY, [](WindowConfig& w, const Json& v) { w.MEMBER = read_opt_string(KEY, v); }, \
            [](const WindowConfig& w, Json& j) {                                         \
                if (w.MEMBER) j[KEY] = *w.MEMBER;                                        \
            }                                                                            \
    }

// The table is built on the first call and shared by later ones. Its order is the order of the
// keys in the written JSON, because ordered_json keeps keys as they were inserted. It also decides
// which of several bad values is reported, as reading stops at the first.
const std::vector<Field>& fields() {
    static const std::vector<Field> kFields = {
        {"label", [](WindowConfig& w, const Json& v) { w.label = read_string("label", v); },
         [](const WindowConfig& w, Json& j) { j["label"] = w.label; }},
        LYRVAN_BOOL("create", create),
        {"url",
         [](WindowConfig& w, const Json& v) {
             std::string s = read_string("url", v);
             auto a = WebAddress::parse(s);
             const bool external = a && (a->scheme == "http" || a->scheme == "https" || a->scheme == "file");
             w.url = WindowUrl{external ? WindowUrl::External : WindowUrl::App, s};
         },
         [](const WindowConfig& w, Json& j) { j["url"] = w.url.value; }},
        LYRVAN_OPT_STRING("userAgent", user_agent),
        LYRVAN_BOOL("dragDropEnabled", drag_drop_enabled),
        LYRVAN_BOOL("center", center),
        LYRVAN_OPT_NUMBER("x", x),
        LYRVAN_OPT_NUMBER("y", y),
        {"width", [](WindowConfig& w, const Json& v) { w.width = read_number("width", v); },
         [](const WindowConfig& w, Json& j) { j["width"] = w.width; }},
        {"height", [](WindowConfig& w, const Json& v) { w.height = read_number("height", v); },
         [](const WindowConfig& w, Json& j) { j["height"] = w.height; }},
        LYRVAN_OPT_NUMBER("minWidth", min_width),
        LYRVAN_OPT_NUMBER("minHeight", min_height),
        LYRVAN_OPT_NUMBER("maxWidth", max_width),
        LYRVAN_OPT_NUMBER("maxHeight", max_height),
        {"preventOverflow",
         [](WindowConfig& w, const Json& v) {
             // null and false both clear the member, true stands for the default margin, and an
             // object gives the margin itself. Both sizes must be present in an object; one alone
             // is refused.
             if (v.is_null() || (v.is_boolean() && !v.get<bool>())) w.prevent_overflow.reset();
             else if (v.is_boolean()) w.prevent_overflow = PreventOverflow{};
             else if (v.is_object() && v.contains("width") && v.contains("height"))
                 w.prevent_overflow = PreventOverflow{
                     {read_number("preventOverflow", v["width"]), read_number("preventOverflow", v["height"])}};
             else bad("preventOverflow", "true, false or a margin {width, height}");
         },
         [](const WindowConfig& w, Json& j) {
             if (!w.prevent_overflow) return;
             // The default margin is written back as the short form true, which the reader turns
             // into the same value.
             if (w.prevent_overflow->margin == LogicalSize{}) j["preventOverflow"] = true;
             else j["preventOverflow"] = {{"width", w.prevent_overflow->margin.width},
                                          {"height", w.prevent_overflow->margin.height}};
         }},
        LYRVAN_BOOL("resizable", resizable),
        LYRVAN_BOOL("maximizable", maximizable),
        LYRVAN_BOOL("minimizable", minimizable),
        LYRVAN_BOOL("closable", closable),
        {"title", [](WindowConfig& w, const Json& v) { w.title = read_string("title", v); },
         [](const WindowConfig& w, Json& j) { j["title"] = w.title; }},
        LYRVAN_BOOL("fullscreen", fullscreen),
        LYRVAN_BOOL("focus", focus),
        LYRVAN_BOOL("focusable", focusable),
        LYRVAN_BOOL("transparent", transparent),
        LYRVAN_BOOL("maximized", maximized),
        LYRVAN_BOOL("visible", visible),
        LYRVAN_BOOL("decorations", decorations),
        LYRVAN_BOOL("alwaysOnBottom", always_on_bottom),
        LYRVAN_BOOL("alwaysOnTop", always_on_top),
        LYRVAN_BOOL("visibleOnAllWorkspaces", visible_on_all_workspaces),
        LYRVAN_BOOL("contentProtected", content_protected),
        LYRVAN_BOOL("skipTaskbar", skip_taskbar),
        LYRVAN_OPT_STRING("windowClassname", window_classname),
        {"theme",
         [](WindowConfig& w, const Json& v) {
             // null means no theme is chosen; it has to be caught here because read_enum would
             // refuse it.
             if (v.is_null()) w.theme.reset();
             else w.theme = read_enum("theme", v, kThemes, "\"light\" or \"dark\"");
         },
         [](const WindowConfig& w, Json& j) {
             if (w.theme) j["theme"] = enum_name(*w.theme, kThemes);
         }},
        {"titleBarStyle",
         [](WindowConfig& w, const Json& v) {
             // There is no null case, as the member is not optional: leaving the key out is the
             // way to get the default.
             w.title_bar_style = read_enum("titleBarStyle", v, kTitleBars, "\"Visible\", \"Transparent\" or \"Overlay\"");
         },
         [](const WindowConfig& w, Json& j) { j["titleBarStyle"] = enum_name(w.title_bar_style, kTitleBars); }},
        {"trafficLightPosition",
         [](WindowConfig& w, const Json& v) {
             if (v.is_null()) w.traffic_light_position.reset();
             else if (v.is_object() && v.contains("x") && v.contains("y"))
                 w.traffic_light_position = LogicalPosition{read_number("trafficLightPosition", v["x"]),
                                                            read_number("trafficLightPosition", v["y"])};
             else bad("trafficLightPosition", "a position {x, y}");
         },
         [](const WindowConfig& w, Json& j) {
             if (w.traffic_light_position)
                 j["trafficLightPosition"] = {{"x", w.traffic_light_position->x}, {"y", w.traffic_light_position->y}};
         }},
        LYRVAN_BOOL("hiddenTitle", hidden_title),
        LYRVAN_BOOL("acceptFirstMouse", accept_first_mouse),
        LYRVAN_OPT_STRING("tabbingIdentifier", tabbing_identifier),
        LYRVAN_OPT_STRING("additionalBrowserArgs", additional_browser_args),
        LYRVAN_BOOL("shadow", shadow),
        {"windowEffects",
         [](WindowConfig& w, const Json& v) {
             if (v.is_null()) {
                 w.window_effects.reset();
                 return;
             }
             // "effects" is the one required key and may be an empty list. Errors in the nested
             // values are reported under "windowEffects", not under the name of the inner key.
             if (!v.is_object() || !v.contains("effects") || !v["effects"].is_array())
                 bad("windowEffects", "an object with a list of effects");
             WindowEffects e;
             for (const Json& x : v["effects"]) e.effects.push_back(read_string("windowEffects", x));
             if (v.contains("state")) e.state = read_opt_string("windowEffects", v["state"]);
             if (v.contains("radius")) e.radius = read_opt_number("windowEffects", v["radius"]);
             // Unlike the two optional readers above, read_color has no case for null, so null is
             // skipped here and the colour stays as it was in the fresh WindowEffects.
             if (v.contains("color") && !v["color"].is_null()) e.color = read_color("windowEffects", v["color"]);
             w.window_effects = std::move(e);
         },
         [](const WindowConfig& w, Json& j) {
             if (!w.window_effects) return;
             // The inner braces form a pair that starts with a string, so this is an object with
             // the key "effects", not a list. The optional parts are added only when set.
             Json e = {{"effects", w.window_effects->effects}};
             if (w.window_effects->state) e["state"] = *w.window_effects->state;
             if (w.window_effects->radius) e["radius"] = *w.window_effects->radius;
             if (w.window_effects->color) e["color"] = color_json(*w.window_effects->color);
             j["windowEffects"] = std::move(e);
         }},
        LYRVAN_BOOL("incognito", incognito),
        LYRVAN_OPT_STRING("parent", parent),
        {"proxyUrl",
         [](WindowConfig& w, const Json& v) {
             w.proxy_url = read_opt_string("proxyUrl", v);
             // The address is parsed only to check it; the member keeps the text as given. An
             // unset proxy is not checked, so null passes.
             if (w.proxy_url && !WebAddress::parse(*w.proxy_url)) bad("proxyUrl", "a web address");
         },
         [](const WindowConfig& w, Json& j) {
             if (w.proxy_url) j["proxyUrl"] = *w.proxy_url;
         }},
        LYRVAN_BOOL("zoomHotkeysEnabled", zoom_hotkeys_enabled),
        LYRVAN_BOOL("browserExtensionsEnabled", browser_extensions_enabled),
        LYRVAN_BOOL("useHttpsScheme", use_https_scheme),
        {"devtools",
         [](WindowConfig& w, const Json& v) {
             // The member has three states: unset is kept apart from false, and only a set value
             // is written.
             if (v.is_null()) w.devtools.reset();
             else w.devtools = read_bool("devtools", v);
         },
         [](const WindowConfig& w, Json& j) {
             if (w.devtools) j["devtools"] = *w.devtools;
         }},
        {"backgroundColor",
         [](WindowConfig& w, const Json& v) {
             // null clears the colour; without this case read_color would refuse it.
             if (v.is_null()) w.background_color.reset();
             else w.background_color = read_color("backgroundColor", v);
         },
         [](const WindowConfig& w, Json& j) {
             if (w.background_color) j["backgroundColor"] = color_json(*w.background_color);
         }},
        {"backgroundThrottling",
         [](WindowConfig& w, const Json& v) {
             if (v.is_null()) w.background_throttling.reset();
             else w.background_throttling =
                 read_enum("backgroundThrottling", v, kThrottling, "\"disabled\", \"suspend\" or \"throttle\"");
         },
         [](const WindowConfig& w, Json& j) {
             if (w.background_throttling) j["backgroundThrottling"] = enum_name(*w.background_throttling, kThrottling);
         }},
        LYRVAN_BOOL("javascriptDisabled", javascript_disabled),
        LYRVAN_BOOL("allowLinkPreview", allow_link_preview),
        LYRVAN_BOOL("disableInputAccessoryView", disable_input_accessory_view),
        LYRVAN_OPT_STRING("dataDirectory", data_directory),
        {"dataStoreIdentifier",
         [](WindowConfig& w, const Json& v) {
             if (v.is_null()) {
                 w.data_store_identifier.reset();
                 return;
             }
             // The length is checked before the loop, which reads v[0] to v[15] without further
             // tests. A shorter or longer list is refused, not padded or cut.
             if (!v.is_array() || v.size() != 16) bad("dataStoreIdentifier", "a list of 16 numbers 0 to 255");
             std::array<std::uint8_t, 16> id{};
             for (std::size_t i = 0; i < 16; ++i) id[i] = read_byte("dataStoreIdentifier", v[i]);
             w.data_store_identifier = id;
         },
         [](const WindowConfig& w, Json& j) {
             // Written as a list of 16 numbers, the form the reader takes.
             if (w.data_store_identifier) j["dataStoreIdentifier"] = *w.data_store_identifier;
         }},
        {"scrollBarStyle",
         [](WindowConfig& w, const Json& v) {
             w.scroll_bar_style = read_enum("scrollBarStyle", v, kScrollBars, "\"default\" or \"fluentOverlay\"");
         },
         [](const WindowConfig& w, Json& j) { j["scrollBarStyle"] = enum_name(w.scroll_bar_style, kScrollBars); }},
        LYRVAN_OPT_STRING("activityName", activity_name),
        LYRVAN_OPT_STRING("createdByActivityName", created_by_activity_name),
        LYRVAN_OPT_STRING("requestedBySceneIdentifier", requested_by_scene_identifier),
        LYRVAN_BOOL("generalAutofillEnabled", general_autofill_enabled),
    };
    return kFields;
}

#undef LYRVAN_BOOL
#undef LYRVAN_OPT_NUMBER
#undef LYRVAN_OPT_STRING

// "minWidth" -> "min-width"; none for a key of one word.
std::string hyphen_alias(std::string_view key) {
    // A hyphen goes before each capital, which is then lowered: "visibleOnAllWorkspaces" gives
    // "visible-on-all-workspaces". If nothing changed, as with "url", the result is empty and
    // spares the caller a second search for the same key.
    std::string out;
    for (char c : key) {
        if (std::isupper(static_cast<unsigned char>(c))) {
            out += '-';
            out += char(std::tolower(static_cast<unsigned char>(c)));
        } else {
            out += c;
        }
    }
    return out == key ? std::string() : out;
}

}  // namespace

// Looks up the keys of the table in the object, not the other way round, so unknown keys are
// ignored without an error. An empty object gives the defaults of WindowConfig. After a bad value
// the half-filled result is dropped and only the Failure is returned.
Checked<WindowConfig> window_config_from_json(const Json& value) {
    if (!value.is_object()) return Failure{"invalid window description: expected a JSON object"};
    WindowConfig w;
    try {
        for (const Field& f : fields()) {
            // Points into the caller's JSON, so nothing is copied; null means that no spelling of
            // the key was found.
            const Json* v = nullptr;
            if (auto it = value.find(std::string(f.key)); it != value.end()) v = &*it;
            // The hyphenated spelling counts only when the main one is absent: with both
            // "minWidth" and "min-width" present, the first is used and the second ignored, even
            // if the first is null. "windowClassname" has no such second spelling.
            if (!v && f.key != "windowClassname")
                if (auto alias = hyphen_alias(f.key); !alias.empty())
                    if (auto it = value.find(alias); it != value.end()) v = &*it;
            // This key has a third spelling with underscores, tried last, after
            // "disable-input-accessory-view".
            if (!v && f.key == "disableInputAccessoryView")
                if (auto it = value.find("disable_input_accessory_view"); it != value.end()) v = &*it;
            if (v) f.read(w, *v);
        }
    } catch (const BadValue& e) {
        return Failure{e.message};
    }
    return w;
}

Json window_config_to_json(const WindowConfig& config) {
    // Started as an object so that the result is an object even before a writer has added a key.
    // The hyphenated spellings are never written, only the main key of each field.
    Json j = Json::object();
    for (const Field& f : fields()) f.write(config, j);
    return j;
}

}  // namespace lyrvan::config
