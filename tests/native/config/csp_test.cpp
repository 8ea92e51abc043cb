/*
 * Follows the content security policy from the build's settings to the header sent with a page.
 * policy_text writes the policy and Policy::parse reads it back into ordered directives; serve
 * adds hashes and nonces to it and edits the page body in place. For that reason several tests
 * keep a copy of the body to compare with. sources_admit then answers whether a directive's
 * sources let an address through.
 */
#include <gtest/gtest.h>

#include <set>

#include "config/app_config.h"
#include "config/csp.h"
#include "test_support.h"

namespace lyrvan::test {
namespace {

using config::Policy;
using config::PolicySettings;

// In the order the policy text has them; the served header is compared with this list position by
// position.
const char* const kDirectives[] = {"default-src", "img-src",    "media-src", "style-src",
                                   "script-src",  "connect-src", "font-src",  "frame-src"};

TEST(Csp, PolicyTextForReleaseAndLoopbackBuilds) {
    const struct {
        PolicySettings settings;
        std::string text;
    } cases[] = {
        {{"lyrvan.io", "app.lyrvan.io", false},
         "default-src 'self'; "
         "img-src 'self' asset: asset://localhost blob: data: https://*.lyrvan.io; "
         "media-src 'self' blob: https://*.lyrvan.io; "
         "style-src 'self' 'unsafe-inline'; "
         "script-src 'self' 'wasm-unsafe-eval'; "
         "connect-src 'self' ipc: ipc://localhost https://*.lyrvan.io https://app.lyrvan.io; "
         "font-src 'self' data:; "
         "frame-src 'self' blob: data: https://*.lyrvan.io"},
        {{"example.org", "web.example.org", true},
         "default-src 'self'; "
         "img-src 'self' asset: asset://localhost blob: data: https://*.example.org http://127.0.0.1:*; "
         "media-src 'self' blob: https://*.example.org http://127.0.0.1:*; "
         "style-src 'self' 'unsafe-inline'; "
         "script-src 'self' 'wasm-unsafe-eval'; "
         "connect-src 'self' ipc: ipc://localhost https://*.example.org https://web.example.org http://127.0.0.1:*; "
         "font-src 'self' data:; "
         "frame-src 'self' blob: data: https://*.example.org http://127.0.0.1:*"},
    };
    for (const auto& c : cases) EXPECT_EQ(config::policy_text(c.settings), c.text);
}

TEST(Csp, ParseAndWriteBack) {
    // Covers runs of spaces, a tab, empty directives and a repeated name. The second default-src
    // is ignored, so its data: does not show up and two directives remain.
    Policy p = Policy::parse("  default-src   'self' ;;script-src 'self'\t'unsafe-eval'; default-src data: ;");
    ASSERT_EQ(p.directives.size(), 2u);
    EXPECT_EQ(p.text(), "default-src 'self'; script-src 'self' 'unsafe-eval'");
    EXPECT_TRUE(Policy::parse("").directives.empty());
}

std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

TEST(Csp, ServedIndexPageCarriesEveryDirectiveWithTheHashesInScriptSrc) {
    const auto& settings = config::build_settings();
    const std::string policy = config::policy_text(
        {std::string(settings.service_domain), std::string(settings.webapp_host), settings.loopback});
    auto store = config::embedded_asset_store();
    auto body = *store.get("/index.html");
    // serve receives the body to change, so the original has to be copied before the call.
    const auto original = body;
    auto header = config::serve(policy, "/index.html", body, store);
    ASSERT_TRUE(header);
    EXPECT_EQ(body, original) << "a page without placeholders is served unchanged";

    Policy served = Policy::parse(*header), configured = Policy::parse(policy);
    // Must stop the test when it fails, because the loop below indexes eight directives.
    ASSERT_EQ(served.directives.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(served.directives[i].first, kDirectives[i]);
        if (served.directives[i].first != "script-src") {
            EXPECT_EQ(served.directives[i].second, configured.directives[i].second);
        }
    }
    // The configured sources keep their place and the page's hashes follow them.
    std::vector<std::string> expected_script = {"'self'", "'wasm-unsafe-eval'"};
    for (const auto& h : store.csp_hashes("/index.html")) expected_script.emplace_back(h.source);
    EXPECT_EQ(*served.find("script-src"), expected_script);
    // The 2 stands for the configured sources above; anything beyond them and the global hashes
    // comes from the page's inline scripts.
    EXPECT_GT(expected_script.size(), store.global_hashes().size() + 2) << "the page's own hash is there";
}

TEST(Csp, FilesThatAreNotHtmlGetNoPolicy) {
    auto store = config::embedded_asset_store();
    for (const char* path : {"/assets/index.js", "/assets/index.css", "/index.html.br", "/index.htm", "/html", ""}) {
        // The body consists of a placeholder, so finding it unchanged shows that serve did not
        // even look for one on these paths.
        auto body = bytes(config::kScriptNoncePlaceholder);
        const auto before = body;
        EXPECT_FALSE(config::serve("default-src 'self'", path, body, store)) << path;
        EXPECT_EQ(body, before) << path;
    }
}

TEST(Csp, NoncePlaceholdersBecomeFreshNumbersInPageAndHeader) {
    auto store = fixture_store();
    auto page = *store.get("/pages/nonce.html");
    std::uint64_t next = 41;
    // Adds before it returns, so the three placeholders of the page get 1041, 2041 and 3041 in
    // page order.
    auto counter = [&] { return next += 1000; };
    auto body = page;
    auto header = config::serve("default-src 'self'; style-src 'unsafe-inline'", "/pages/nonce.html", body, store, counter);
    ASSERT_TRUE(header);
    const std::string text(body.begin(), body.end());
    EXPECT_EQ(text.find("__LYRVAN_"), std::string::npos);
    EXPECT_NE(text.find("nonce=\"1041\">window.a"), std::string::npos);
    EXPECT_NE(text.find("nonce=\"2041\" src="), std::string::npos);
    EXPECT_NE(text.find("<style nonce=\"3041\">"), std::string::npos);

    Policy p = Policy::parse(*header);
    // The policy had no script-src, so one is created: 'self', then the nonces, then the hashes.
    std::vector<std::string> script = {"'self'", "'nonce-1041'", "'nonce-2041'"};
    for (const auto& h : store.csp_hashes("/pages/nonce.html")) script.emplace_back(h.source);
    EXPECT_EQ(*p.find("script-src"), script) << "added when missing, with 'self' first";
    // An existing directive keeps its own sources in front; 'self' is added because it was
    // missing, and the nonce follows.
    EXPECT_EQ(*p.find("style-src"), (std::vector<std::string>{"'unsafe-inline'", "'self'", "'nonce-3041'"}));
    EXPECT_EQ(p.directives.front().first, "default-src");

    // The operating system's source: decimal numbers, new on every request.
    std::set<std::string> seen;
    for (int i = 0; i < 3; ++i) {
        // Each round needs a fresh copy, since serve replaces the placeholders in the body it is
        // given.
        auto b = page;
        auto h = config::serve("script-src 'self'", "/pages/nonce.html", b, store);
        ASSERT_TRUE(h);
        // The list is copied within this statement, before the temporary Policy it belongs to is
        // destroyed.
        auto src = *Policy::parse(*h).find("script-src");
        ASSERT_GE(src.size(), 3u);
        // Position 0 is 'self', and the nonces of the page's two script placeholders come next.
        for (std::size_t k = 1; k <= 2; ++k) {
            const std::string& n = src[k];
            ASSERT_TRUE(n.starts_with("'nonce-") && n.ends_with("'")) << n;
            // "'nonce-" is 7 characters and the closing quote 1, so for "'nonce-1041'" this takes
            // 4 characters from position 7.
            const std::string digits = n.substr(7, n.size() - 8);
            EXPECT_FALSE(digits.empty());
            EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << n;
            EXPECT_NE(std::string(b.begin(), b.end()).find("nonce=\"" + digits + "\""), std::string::npos);
            seen.insert(digits);
        }
    }
    // Three rounds with two script nonces each: any repeat, within a page or between requests,
    // would make the set smaller.
    EXPECT_EQ(seen.size(), 6u);
}

TEST(Csp, HashesWithoutPlaceholdersOnlyExtendTheirDirective) {
    const config::ScriptHash hashes[] = {{config::HashKind::Script, "'sha256-A'"},
                                         {config::HashKind::Style, "'sha256-B'"}};
    auto body = bytes("<p>no placeholders</p>");
    auto h = config::serve("script-src 'unsafe-inline'; img-src data:", "/a.html", body, hashes);
    ASSERT_TRUE(h);
    // An existing directive gets 'self' ahead of the hash when it lacks it, and a missing
    // directive is appended at the end.
    EXPECT_EQ(*h, "script-src 'unsafe-inline' 'self' 'sha256-A'; img-src data:; style-src 'self' 'sha256-B'");
    // With neither hashes nor placeholders nothing is added, not even 'self'.
    auto plain = config::serve("img-src data:", "/a.html", body, std::span<const config::ScriptHash>{});
    EXPECT_EQ(plain, "img-src data:");
}


// Which http(s) addresses a directive admits: what decides whether a
// navigation to another origin may be a frame's at all.
TEST(Csp, SourcesAdmitHttpAddresses) {
    const auto frame = *Policy::parse(config::policy_text({"lyrvan.io", "app.lyrvan.io", true})).find("frame-src");
    const auto connect = *Policy::parse(config::policy_text({"lyrvan.io", "app.lyrvan.io", true})).find("connect-src");
    // The expected answers for each address. The wildcard needs at least one label before the
    // domain, so "lyrvan.io" itself fails, as does a host that merely ends in the same letters.
    // Port 443 equals the https default and passes, while 8443 does not. The data: address is
    // refused although frame-src lists data:, because only http and https addresses are judged
    // here.
    struct Case {
        const char* url;
        bool frame, connect;
    } cases[] = {
        {"https://apps.lyrvan.io/x", true, true},
        {"https://a.b.lyrvan.io:443/", true, true},
        {"https://lyrvan.io/", false, false},
        {"https://apps.lyrvan.io:8443/", false, false},
        {"http://apps.lyrvan.io/", false, false},
        {"https://evil.example/", false, false},
        {"https://evil-lyrvan.io/", false, false},
        {"http://127.0.0.1:8802/leak", true, true},
        {"https://app.lyrvan.io/", true, true},
        {"data:text/html,x", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(config::sources_admit(frame, c.url, config::kAppOrigin), c.frame) << c.url;
        EXPECT_EQ(config::sources_admit(connect, c.url, config::kAppOrigin), c.connect) << c.url;
    }
    // A source that is only a scheme admits any host, and http: also covers https.
    EXPECT_TRUE(config::sources_admit({"https:"}, "https://x/", config::kAppOrigin));
    EXPECT_TRUE(config::sources_admit({"http:"}, "https://x/", config::kAppOrigin));
    // A source with a path is not counted as admitting anything, even the identical address.
    EXPECT_FALSE(config::sources_admit({"https://x/path"}, "https://x/path", config::kAppOrigin));
    EXPECT_FALSE(config::sources_admit({"'none'"}, "https://x/", config::kAppOrigin));
}

}  // namespace
}  // namespace lyrvan::test
