/*
 * Compares the application context built from the embedded assets with literal values, with the
 * build's settings and with files on disk. Most tests read one shared context, which context()
 * builds on first use. The last test instead passes altered texts to try_build_context over the
 * fixture store, so its failures leave the shared context alone.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include "config/app_context.h"
#include "test_support.h"

namespace lyrvan::test {
namespace {

using config::AppContext;
using Json = nlohmann::ordered_json;

// The local static is initialised once, on the first call, and later calls return the same object.
// References and addresses taken from it therefore stay valid from one test to the next.
const AppContext& context() {
    static const AppContext kContext = [] {
        std::string error;
        auto ctx = config::build_context(config::embedded_asset_store(), &error);
        EXPECT_TRUE(ctx) << error;
        return std::move(*ctx);
    }();
    return kContext;
}

TEST(AppContext, IdentityAndPackage) {
    const auto& c = context();
    EXPECT_EQ(c.config.product_name, "Lyrvan Pallix");
    EXPECT_EQ(c.config.version, "2.20.3");
    EXPECT_EQ(c.config.identifier, "io.lyrvan.desktop");
    EXPECT_EQ(c.package.name, "Lyrvan Pallix");
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(c.package.version, (config::SemVer{2, 20, 3, {}, {}}));
    EXPECT_EQ(c.package.version.text(), "2.20.3");
    EXPECT_EQ(c.package.authors, "Lyrvan / Velmor Co");
    EXPECT_EQ(c.package.description, "Lyrvan Desktop 1.0");
    EXPECT_EQ(c.package.package_name, "lyrvan-desktop");
    // Compares addresses: the context has to point at the built-in icon itself, not at a copy.
    EXPECT_EQ(c.default_window_icon, &config::DEFAULT_WINDOW_ICON);
}

TEST(AppContext, OneMainWindowThatDiffersFromTheDefaultOnlyWhereItShould) {
    const auto& windows = context().config.app.windows;
    ASSERT_EQ(windows.size(), 1u);
    const config::WindowConfig& w = windows[0];
    // The lookup must return the element inside the vector, which is why w is a reference; an
    // unknown label gives null.
    EXPECT_EQ(context().config.window("main"), &w);
    EXPECT_EQ(context().config.window("viewer"), nullptr);

    // Starting from a default object and comparing the whole catches a setting changed by accident
    // as well as one that was forgotten.
    config::WindowConfig expected;  // the framework's defaults ...
    expected.title = "Lyrvan Desktop";  // ... with title, size, minimum size and title bar changed
    expected.width = 1360;
    expected.height = 900;
    expected.min_width = 900;
    expected.min_height = 600;
    expected.title_bar_style = config::TitleBarStyle::Overlay;
    expected.hidden_title = true;
    EXPECT_EQ(w, expected);
    EXPECT_EQ(w.label, "main");
    EXPECT_TRUE(w.create);
    EXPECT_EQ(w.url, (config::WindowUrl{config::WindowUrl::App, "index.html"}));
    EXPECT_FALSE(w.max_width || w.max_height || w.x || w.y);
}

TEST(AppContext, PluginSettingsHaveExactlyDeepLinkAndUpdater) {
    const auto& cfg = context().config;
    ASSERT_EQ(cfg.plugins.size(), 2u);
    EXPECT_EQ(cfg.plugin_settings("deep-link")->dump(), R"({"desktop":{"schemes":["lyrvan"]}})");
    // The capitalised "Updater" shows that plugin names are matched with case.
    for (const char* none : {"fs", "shell", "dialog", "os", "store", "single-instance", "Updater"})
        EXPECT_EQ(cfg.plugin_settings(none), nullptr) << none;

    const Json& updater = *cfg.plugin_settings("updater");
    // ordered_json keeps keys in the order they were inserted, so this checks the order as well as
    // the set of names.
    std::vector<std::string> order;
    for (auto it = updater.begin(); it != updater.end(); ++it) order.push_back(it.key());
    EXPECT_EQ(order, (std::vector<std::string>{"active", "dialog", "endpoints", "pubkey"}));
    EXPECT_EQ(updater["active"], true);
    EXPECT_EQ(updater["dialog"], true);
    ASSERT_EQ(updater["endpoints"].size(), 1u);
    const std::string endpoint = updater["endpoints"][0];
    const std::string domain(config::build_settings().service_domain);
    EXPECT_EQ(endpoint, "https://" + domain + "/labs/desktop/latest.json");
    if (domain == "lyrvan.io") {
        EXPECT_EQ(endpoint.size(), 42u);
    }

    // The key: the configured file's text, which encodes a two-line key file.
    const std::string pubkey = updater["pubkey"];
    // Line ends and spaces at the end of the file are not part of the key, so they are trimmed
    // before comparing.
    std::string file = read_text(LYRVAN_PUBKEY_FILE);
    while (!file.empty() && (file.back() == '\n' || file.back() == '\r' || file.back() == ' ')) file.pop_back();
    EXPECT_EQ(pubkey, file);
    EXPECT_EQ(pubkey.size(), 152u);
    // 152 base64 characters are 38 groups of four, which decode to at most 114 bytes, so this
    // buffer is more than large enough.
    std::vector<unsigned char> decoded(pubkey.size());
    // EVP_DecodeBlock returns -1 on bad input and counts padding as zero bytes, so n is a multiple
    // of 3 and the zeros at the end have to be removed below.
    int n = EVP_DecodeBlock(decoded.data(), reinterpret_cast<const unsigned char*>(pubkey.data()), int(pubkey.size()));
    ASSERT_GT(n, 0);
    std::string text(decoded.begin(), decoded.begin() + n);
    while (!text.empty() && text.back() == '\0') text.pop_back();
    // Two newlines mean that both lines are terminated, the last one included.
    ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
    EXPECT_TRUE(text.starts_with("untrusted comment: ")) << text;
}

TEST(AppContext, SecurityBuildAndBundleSections) {
    const auto& cfg = context().config;
    const auto& s = config::build_settings();
    // The expected policy is made from the same build settings, so the test holds for whatever
    // domain the build was given.
    EXPECT_EQ(cfg.app.security.csp,
              config::policy_text({std::string(s.service_domain), std::string(s.webapp_host), s.loopback}));
    EXPECT_NE(cfg.app.security.csp.find("frame-src 'self' blob: data: https://*." + std::string(s.service_domain)),
              std::string::npos);
    EXPECT_EQ(cfg.build.dev_url.text(), "http://localhost:5175/");
    EXPECT_EQ(cfg.build.frontend_dist, "../dist");
    EXPECT_EQ(cfg.bundle.icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                          "icons/128x128@2x.png", "icons/icon.icns", "icons/icon.ico"}));
}

TEST(AppContext, AuthorityAndAssets) {
    const auto& c = context();
    ASSERT_EQ(c.authority.manifests().size(), 17u);
    EXPECT_EQ(c.authority.manifests().begin()->first, "core");
    EXPECT_EQ(c.authority.manifests().rbegin()->first, "updater");
    EXPECT_EQ(c.authority.resolved().allowed.size(), 136u);
    // One more than the number of entries above, so grants are counted separately from entries.
    EXPECT_EQ(c.authority.resolved().allowed_grant_count(), 137u);
    ASSERT_TRUE(c.assets);
    auto page = c.assets->get("/index.html");
    ASSERT_TRUE(page);
    EXPECT_EQ(*page, read_bytes(std::string(LYRVAN_FRONTEND_DIST) + "/index.html"));
}

TEST(AppContext, EachCheckFailsWithTheValuesErrorInOrder) {
    const config::ContextTexts good = config::fixed_context_texts();
    EXPECT_EQ(good.version, "2.20.3");
    EXPECT_EQ(good.dev_url, "http://localhost:5175/");
    EXPECT_EQ(good.window_pattern, "main");
    // The unchanged texts must succeed first; otherwise the failures below would prove nothing
    // about the altered field.
    ASSERT_TRUE(config::try_build_context(fixture_store(), good));

    // The fields are version, address and window pattern. The first eight rows spoil a single
    // text, so the error must come from it; the last two spoil several, and the expected word
    // shows which check ran first.
    const struct {
        config::ContextTexts texts;
        const char* error_mentions;
    } cases[] = {
        {{"2.20", good.dev_url, good.window_pattern}, "2.20"},
        {{"2.20.x", good.dev_url, good.window_pattern}, "2.20.x"},
        {{"02.20.3", good.dev_url, good.window_pattern}, "leading zero"},
        {{"", good.dev_url, good.window_pattern}, "version"},
        {{good.version, "http://", good.window_pattern}, "http://"},
        {{good.version, "not an address", good.window_pattern}, "not an address"},
        {{good.version, good.dev_url, "[main"}, "[main"},
        {{good.version, good.dev_url, "main\\"}, "glob"},
        // The address is checked before the version, the version before the patterns.
        {{"bad", "::", "[main"}, "address"},
        {{"bad", good.dev_url, "[main"}, "version"},
    };
    for (const auto& c : cases) {
        auto r = config::try_build_context(fixture_store(), c.texts);
        ASSERT_FALSE(r) << c.error_mentions;
        EXPECT_NE(r.error().find(c.error_mentions), std::string::npos) << r.error();
        // The error is meant to be reported as a single line, so no check may put a line break in
        // it.
        EXPECT_EQ(r.error().find('\n'), std::string::npos) << "one line";
    }
}

}  // namespace
}  // namespace lyrvan::test
