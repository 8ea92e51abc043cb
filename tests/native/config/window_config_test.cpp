/*
 * Checks the conversion of a window configuration to and from JSON. One fully filled configuration
 * is written, compared key by key with the published key list, then read back and compared as a
 * whole. Further tests feed hand-written JSON to the reader, to pin down which alternative
 * spellings it takes and which error it gives for a value of the wrong type or shape. The reader
 * returns either a configuration or an error text, so the tests check for success before they use
 * the value wherever a failure should be explained.
 */
#include <gtest/gtest.h>

#include <set>

#include "config/window_config.h"

namespace lyrvan::test {
namespace {

using config::WindowConfig;
using Json = nlohmann::ordered_json;

// Gives the round trip something to lose: a field that the writer or reader skips comes back as
// its default, which the comparison notices only if the value set here differs from that default.
// A new field therefore needs a non-default value here.
WindowConfig everything_set() {
    WindowConfig w;
    w.label = "viewer-1";
    w.create = false;
    w.url = {config::WindowUrl::External, "https://app.lyrvan.io/doc"};
    w.user_agent = "agent";
    w.drag_drop_enabled = false;
    w.center = true;
    w.x = 10;
    w.y = 20;
    w.width = 640;
    w.height = 480;
    w.min_width = 100;
    w.min_height = 50;
    w.max_width = 2000;
    w.max_height = 1500;
    w.prevent_overflow = config::PreventOverflow{{4, 8}};
    w.resizable = w.maximizable = w.minimizable = w.closable = false;
    w.title = "Viewer";
    w.fullscreen = true;
    w.focus = w.focusable = false;
    w.transparent = w.maximized = true;
    w.visible = w.decorations = false;
    w.always_on_bottom = w.always_on_top = w.visible_on_all_workspaces = w.content_protected = w.skip_taskbar = true;
    w.window_classname = "lyrvan";
    w.theme = config::Theme::Dark;
    w.title_bar_style = config::TitleBarStyle::Transparent;
    w.traffic_light_position = config::LogicalPosition{12, 14};
    w.hidden_title = w.accept_first_mouse = true;
    w.tabbing_identifier = "tabs";
    w.additional_browser_args = "--flag";
    w.shadow = false;
    w.window_effects = config::WindowEffects{{"blur"}, "active", 8.0, config::Color{1, 2, 3, 4}};
    w.incognito = true;
    w.parent = "main";
    w.proxy_url = "http://127.0.0.1:3128/";
    w.zoom_hotkeys_enabled = w.browser_extensions_enabled = w.use_https_scheme = true;
    w.devtools = true;
    w.background_color = config::Color{35, 31, 32, 255};
    w.background_throttling = config::BackgroundThrottling::Suspend;
    w.javascript_disabled = true;
    w.allow_link_preview = false;
    w.disable_input_accessory_view = true;
    w.data_directory = "/tmp/profile";
    // Sixteen different bytes, so a changed order or a lost element shows in the comparison. The
    // reader refuses a list of another length, as the two-element case further down shows.
    w.data_store_identifier = std::array<std::uint8_t, 16>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    w.scroll_bar_style = config::ScrollBarStyle::FluentOverlay;
    w.activity_name = "a";
    w.created_by_activity_name = "b";
    w.requested_by_scene_identifier = "c";
    w.general_autofill_enabled = false;
    return w;
}

TEST(WindowConfig, SixtyOneKeysEachReadAndWritten) {
    // The set folds duplicates together, so 61 here means 61 different keys, not just 61 entries.
    std::set<std::string_view> unique(config::kWindowConfigKeys.begin(), config::kWindowConfigKeys.end());
    EXPECT_EQ(unique.size(), 61u);
    Json j = config::window_config_to_json(everything_set());
    std::vector<std::string> written;
    for (auto it = j.begin(); it != j.end(); ++it) written.push_back(it.key());
    // Compares order as well as content. This works because ordered_json iterates in insertion
    // order, where plain nlohmann::json would sort the keys. A key written but not listed, or
    // listed but not written, fails here too.
    EXPECT_EQ(written, std::vector<std::string>(config::kWindowConfigKeys.begin(), config::kWindowConfigKeys.end()));

    auto back = config::window_config_from_json(j);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back.value(), everything_set());
    auto main = config::window_config_from_json(config::window_config_to_json(config::main_window_config()));
    ASSERT_TRUE(main);
    EXPECT_EQ(main.value(), config::main_window_config());
    // No key is required: an empty object reads as a default-constructed configuration.
    EXPECT_EQ(config::window_config_from_json(Json::object()).value(), WindowConfig{});
}

TEST(WindowConfig, HyphenatedAliases) {
    auto w = config::window_config_from_json(Json::parse(R"({
        "min-width": 320, "max-height": 700, "user-agent": "ua", "drag-drop-enabled": false,
        "always-on-top": true, "title-bar-style": "Overlay", "background-color": "#102030",
        "disable_input_accessory_view": true, "window-classname": "ignored", "label": "doc"
    })"));
    ASSERT_TRUE(w) << w.error();
    EXPECT_EQ(w->min_width, 320);
    EXPECT_EQ(w->max_height, 700);
    EXPECT_EQ(w->user_agent, "ua");
    EXPECT_FALSE(w->drag_drop_enabled);
    EXPECT_TRUE(w->always_on_top);
    EXPECT_EQ(w->title_bar_style, config::TitleBarStyle::Overlay);
    // Six hex digits carry no alpha, so it is filled in as 255.
    EXPECT_EQ(w->background_color, (config::Color{0x10, 0x20, 0x30, 255}));
    // This key was spelled with underscores; the hyphenated spelling is read from a separate text
    // below and must reach the same field.
    EXPECT_TRUE(w->disable_input_accessory_view);
    EXPECT_FALSE(w->window_classname) << "windowClassname has no hyphenated form";
    EXPECT_EQ(w->label, "doc");

    auto plain = config::window_config_from_json(Json::parse(R"({"disable-input-accessory-view": true, "url": "index.html"})"));
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->disable_input_accessory_view);
    // The kind follows from the text of the url: a bare file name is an app page, an https address
    // is external.
    EXPECT_EQ(plain->url.kind, config::WindowUrl::App);
    auto ext = config::window_config_from_json(Json::parse(R"({"url": "https://app.lyrvan.io/x"})"));
    EXPECT_EQ(ext->url.kind, config::WindowUrl::External);
}

TEST(WindowConfig, WrongValuesAreErrorsNamingTheKey) {
    // Each row pairs a text with a fragment its error must contain. The error uses the camel-case
    // name even when the input was hyphenated, as with `min-width`. The other rows probe shape:
    // "#12345" is one digit short, 300 does not fit a colour byte, two elements are too few for
    // the identifier, and a null label is an error instead of counting as absent.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"width": "wide"})", "`width`"},
        {R"({"min-width": true})", "`minWidth`"},
        {R"({"theme": "blue"})", "`theme`"},
        {R"({"titleBarStyle": 3})", "`titleBarStyle`"},
        {R"({"backgroundColor": "#12345"})", "`backgroundColor`"},
        {R"({"backgroundColor": [1, 2, 300]})", "`backgroundColor`"},
        {R"({"dataStoreIdentifier": [1, 2]})", "`dataStoreIdentifier`"},
        {R"({"preventOverflow": "yes"})", "`preventOverflow`"},
        {R"({"proxyUrl": "not a url"})", "`proxyUrl`"},
        {R"({"label": null})", "`label`"},
        {R"([1, 2])", "JSON object"},
    };
    for (auto [text, key] : cases) {
        auto r = config::window_config_from_json(Json::parse(text));
        // Stops the test at the first text that is wrongly accepted, since the next line reads an
        // error that would not exist.
        ASSERT_FALSE(r) << text;
        EXPECT_NE(r.error().find(key), std::string::npos) << text << " -> " << r.error();
    }
}

}  // namespace
}  // namespace lyrvan::test
