// Deep links: which second-start arguments become the current deep link, and
// the URL reading under them.
#include <gtest/gtest.h>

#include "framework/deep_link.h"
#include "framework/link_policy.h"
#include "framework/url.h"

using namespace lyrvan::fw;

// Checks the URL reader and the decisions built on it: which argument becomes the current deep
// link, which addresses may be opened outside, and where the main frame may go. Text goes in
// through parse_url and is compared after serialize, because the serialised form is what later
// steps hand on. DeepLinks is the one object here that keeps state between calls; the other
// functions are checked on their results alone.
TEST(ParseUrl, SerialisesTheWayBrowsersDo) {
    struct Case {
        const char* in;
        const char* out;  // nullptr: not a URL
    } cases[] = {
        {"lyrvan://auth/callback?code=c&state=s", "lyrvan://auth/callback?code=c&state=s"},
        {"LYRVAN://Auth/callback", "lyrvan://Auth/callback"},
        {"  lyrvan://auth/cb\n ", "lyrvan://auth/cb"},
        {"lyrvan://auth/a/../b/./c", "lyrvan://auth/b/c"},
        {"lyrvan://auth/x y?q=a b#f g", "lyrvan://auth/x%20y?q=a%20b#f%20g"},
        {"lyrvan:opaque", "lyrvan:opaque"},
        {"lyrvan://a b/", nullptr},
        {"lyrvan://host:99999/", nullptr},
        {"HTTPS://Example.COM:443/a", "https://example.com/a"},
        {"http://example.com", "http://example.com/"},
        {"https://x", "https://x/"},
        {"http:///", nullptr},
        {"notes.txt", nullptr},
        {"/home/u/file", nullptr},
        {"", nullptr},
        {"1abc:x", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        auto u = parse_url(c.in);
        if (!c.out) {
            EXPECT_FALSE(u.has_value());
        } else {
            ASSERT_TRUE(u.has_value());
            EXPECT_EQ(u->serialize(), c.out);
        }
    }
    // An origin is scheme and host, plus the port when it is not the default. A data address has
    // no such origin and yields the text `null`.
    EXPECT_EQ(parse_url("lyrvan-app://localhost/index.html")->origin(), "lyrvan-app://localhost");
    EXPECT_EQ(parse_url("https://a.example:8443/x")->origin(), "https://a.example:8443");
    EXPECT_EQ(parse_url("data:text/html,hi")->origin(), "null");
}

TEST(DeepLinks, OnlyASingleArgumentOfTheConfiguredSchemeBecomesCurrent) {
    Json settings = Json::parse(R"({"desktop":{"schemes":["lyrvan"]}})");
    DeepLinks links(DeepLinks::schemes_from_settings(settings));
    EXPECT_TRUE(links.current().is_null());

    using Argv = std::vector<std::string>;
    // Acceptance needs exactly one argument after the program name, and its scheme must be a
    // configured one. `lyrvan-app` starts with `lyrvan`, so its row shows that schemes are
    // compared whole and not by prefix.
    const Argv rejected[] = {
        {"/usr/bin/lyrvan-desktop"},
        {"/usr/bin/lyrvan-desktop", "https://x"},
        {"/usr/bin/lyrvan-desktop", "notes.txt"},
        {"/usr/bin/lyrvan-desktop", "lyrvan://auth/callback?code=c", "lyrvan://second"},
        {"/usr/bin/lyrvan-desktop", "lyrvan-app://localhost/"},
    };
    for (const auto& argv : rejected) EXPECT_FALSE(links.handle_args(argv).has_value());
    EXPECT_TRUE(links.current().is_null());

    auto first = links.handle_args({"/p", "lyrvan://auth/callback?code=c&state=s"});
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, "lyrvan://auth/callback?code=c&state=s");
    EXPECT_EQ(links.current().dump(), R"(["lyrvan://auth/callback?code=c&state=s"])");

    // The scheme is matched without regard to case, and the link is kept in its serialised,
    // lowercase form.
    links.handle_args({"/p", "Lyrvan://auth/callback?code=d"});
    links.handle_args({"/p", "https://x"});  // leaves the latest accepted one
    EXPECT_EQ(links.current().dump(), R"(["lyrvan://auth/callback?code=d"])");

    // Settings that name no schemes give an empty list, not a failure.
    EXPECT_TRUE(DeepLinks::schemes_from_settings(Json::parse(R"({"desktop":{}})")).empty());
}

TEST(LinkPolicy, ExternalAddressesAndMainFrameOrigin) {
    // Web, mail and telephone addresses count as external; the program's own `lyrvan` scheme does
    // not. Text starting with a dash is not a URL, and a launched program could read it as an
    // option.
    struct Case {
        const char* url;
        bool external;
    } cases[] = {
        {"https://lyrvan.io/help", true}, {"http://example.com", true}, {"mailto:a@b.c", true},
        {"tel:+4912345", true},           {"file:///etc/passwd", false}, {"javascript:alert(1)", false},
        {"lyrvan://auth", false},         {"ftp://h/x", false},          {"smb://host/share", false},
        {"notes.txt", false},             {"-x https://a", false},       {"data:text/html,x", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_external_address(c.url), c.external) << c.url;

    const std::string own = "lyrvan-app://localhost";
    EXPECT_TRUE(main_frame_may_navigate(own, "lyrvan-app://localhost/index.html#/plan"));
    EXPECT_FALSE(main_frame_may_navigate(own, "lyrvan-app://evil/index.html"));
    EXPECT_FALSE(main_frame_may_navigate(own, "https://app.lyrvan.io/"));
    EXPECT_FALSE(main_frame_may_navigate(own, "data:text/html,x"));
    // The origin of a data address is the text `null`, so a bare comparison with an own origin of
    // `null` would succeed. It has to be refused all the same.
    EXPECT_FALSE(main_frame_may_navigate("null", "data:text/html,x"));
}

// Whatever is accepted serialises to text that reads back as the same URL,
// so a check of the parsed address and what is handed on agree.
TEST(ParseUrl, AcceptedUrlsReadBackTheSameAndCredentialsNeedAHost) {
    // Each of these carries a user name or password but leaves the host empty.
    for (const char* bad : {"foo://:pw@:/x", "foo://u:pw@/x", "foo://:pw@/", "lyrvan://:1@/"})
        EXPECT_FALSE(parse_url(bad).has_value()) << bad;
    for (const char* in : {"hps:////u@hf", "foo:////evil@host/x", "foo:/.//x", "http://a:b:c@h/", "http://a@b@h/p",
                           "foo://ü/ü?ü#ü", "file://localhost/x", "file:/x", "foo:///x", "http://h:0080/",
                           "foo://[::1]:5/", "mailto:a b@c", "https://a/\nfile:///etc/passwd", " ht\ttps://x/"}) {
        SCOPED_TRACE(in);
        auto u = parse_url(in);
        ASSERT_TRUE(u.has_value());
        auto again = parse_url(u->serialize());
        ASSERT_TRUE(again.has_value()) << u->serialize();
        EXPECT_EQ(again->serialize(), u->serialize());
        EXPECT_EQ(again->host, u->host);
        EXPECT_EQ(again->path, u->path);
    }
}

// Shell open hands on exactly the serialised address that was checked.
TEST(LinkPolicy, ExternalAddressTextIsTheCheckedAddress) {
    struct Case {
        const char* in;
        const char* out;  // nullptr: not opened
    } cases[] = {
        {" https://example.com", "https://example.com/"},
        {"ht\ttps://example.com/a", "https://example.com/a"},
        {"https://a/\nfile:///etc/passwd", "https://a/file:///etc/passwd"},
        {"\x01https://x/\r", "https://x/"},
        {"mailto:someone@example.com", "mailto:someone@example.com"},
        {"tel:+49 123", "tel:+49 123"},
        {"-x https://a", nullptr},
        {"file:///etc/passwd", nullptr},
        {"https://", nullptr},
    };
    for (const auto& c : cases) {
        auto t = external_address_text(c.in);
        if (!c.out) EXPECT_FALSE(t.has_value()) << c.in;
        else EXPECT_EQ(t.value_or("<none>"), c.out) << c.in;
    }
    // The doubled slash is reduced to one, so `index.html` stays a path and does not become a
    // host.
    EXPECT_EQ(own_page_uri("lyrvan-app://localhost", "//index.html?x"), "lyrvan-app://localhost/index.html?x");
    // Put straight behind the origin, `@evil.example/x` would turn `localhost` into a user name
    // and `evil.example` into the host. The origin of the result shows that this does not happen.
    EXPECT_EQ(origin_of(own_page_uri("lyrvan-app://localhost", "@evil.example/x")), "lyrvan-app://localhost");
}
