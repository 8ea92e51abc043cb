// The parsers behind the context's three checks: glob patterns, semantic
// versions and web addresses.
#include <gtest/gtest.h>

#include "config/glob.h"
#include "config/semver.h"
#include "config/web_address.h"

namespace lyrvan::test {
namespace {

using config::GlobPattern;

TEST(Glob, Matching) {
    const struct {
        const char* pattern;
        const char* subject;
        bool paths;  // separators literal
        bool matches;
    } cases[] = {
        {"main", "main", false, true},
        {"main", "Main", false, false},
        {"main", "main2", false, false},
        {"viewer-*", "viewer-12", false, true},
        {"viewer-*", "viewer-", false, true},
        {"viewer-*", "viewer", false, false},
        {"*", "", false, true},
        {"a?c", "abc", false, true},
        {"a?c", "ac", false, false},
        {"[mn]ain", "nain", false, true},
        {"[!m]ain", "main", false, false},
        {"[a-c]x", "bx", false, true},
        {"[]]", "]", false, true},
        {"\\*", "*", false, true},
        {"\\*", "a", false, false},
        {"a*b*c", "aXXbYYc", false, true},
        {"a*b*c", "aXXbYY", false, false},
        {"*", "a/b", false, true},
        {"/d/*", "/d/f", true, true},
        {"/d/*", "/d/e/f", true, false},
        {"/d/**", "/d/e/f", true, true},
        {"/d/**", "/d/", true, true},
        {"/d/**", "/d", true, false},
        {"/d/**/f", "/d/f", true, true},
        {"/d/**/f", "/d/a/b/f", true, true},
        {"/d/**/f", "/d/a/bf", true, false},
        {"**/f", "f", true, true},
        {"**/f", "/x/f", true, true},
        {"/d/?", "/d//", true, false},
    };
    for (const auto& c : cases) {
        auto g = GlobPattern::compile(c.pattern, {.literal_separator = c.paths});
        // A failed compile has to end the test here, since the next line reads through the result.
        ASSERT_TRUE(g) << c.pattern << ": " << g.error();
        EXPECT_EQ(g->matches(c.subject), c.matches) << c.pattern << " vs " << c.subject;
    }
    // Many stars against a long miss stays quick (memoised).
    auto stars = GlobPattern::compile("*a*a*a*a*a*a*a*a*b");
    // The subject has no "b", so no split can succeed. Plain backtracking would try the ways to
    // place eight letters among 200, more than ten million million, before giving up.
    EXPECT_FALSE(stars->matches(std::string(200, 'a')));
}

TEST(Glob, InvalidPatterns) {
    // In turn: a set that is never closed, a negated one that is never closed, a backslash with
    // nothing to escape, and a range that runs backwards.
    for (const char* p : {"[main", "[!", "main\\", "[z-a]"})
        EXPECT_FALSE(GlobPattern::compile(p)) << p;
    // With literal separators a double star must fill a whole path segment, and a run of three
    // stars is refused even when it does.
    for (const char* p : {"/a**/b", "/a/***/b", "**x"})
        EXPECT_FALSE(GlobPattern::compile(p, {.literal_separator = true})) << p;
    EXPECT_TRUE(GlobPattern::compile("a**b")) << "labels have no separators to respect";
}

TEST(SemVer, ParseAndPrecedence) {
    auto v = config::SemVer::parse("2.20.3");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->major, 2u);
    EXPECT_EQ(v->minor, 20u);
    EXPECT_EQ(v->patch, 3u);
    EXPECT_TRUE(v->pre.empty() && v->build.empty());
    auto full = config::SemVer::parse("1.0.0-alpha.1+build.5");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->text(), "1.0.0-alpha.1+build.5");

    // The core is exactly three numbers without leading zeros, and nothing is trimmed or skipped,
    // be it a space or a "v". A suffix mark needs text after it, and a numeric pre-release part
    // may not start with zero. The last entry has twenty digits and exceeds 64 bits, so it must
    // fail rather than wrap.
    for (const char* bad : {"", "2", "2.20", "2.20.3.4", "2.20.x", "02.20.3", "2.020.3", "v2.20.3", "2.20.3-",
                            "2.20.3-01", "2.20.3+", "2.20.3-a..b", " 2.20.3", "2.20.-3", "99999999999999999999.0.0"})
        EXPECT_FALSE(config::SemVer::parse(bad)) << bad;

    // Each entry must be strictly below the next. Numeric parts compare as numbers, so beta.2
    // comes before beta.11, where comparing text would swap them. A number ranks below a word, a
    // longer list above its own prefix, and a pre-release below its release.
    const char* ordered[] = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                             "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",      "1.0.0",
                             "1.0.1",       "1.2.0",         "2.0.0"};
    for (std::size_t i = 0; i + 1 < std::size(ordered); ++i)
        EXPECT_LT(*config::SemVer::parse(ordered[i]), *config::SemVer::parse(ordered[i + 1]))
            << ordered[i] << " < " << ordered[i + 1];
    // Build text takes no part in equality, although text() keeps it.
    EXPECT_EQ(*config::SemVer::parse("1.0.0+a"), *config::SemVer::parse("1.0.0+b"));
}

TEST(WebAddress, ParseAndSerialise) {
    const struct {
        const char* text;
        const char* normal;
        const char* origin;
    } good[] = {
        {"http://localhost:5175/", "http://localhost:5175/", "http://localhost:5175"},
        {"HTTPS://App.Lyrvan.IO", "https://app.lyrvan.io/", "https://app.lyrvan.io"},
        {"https://lyrvan.io:443/labs/desktop/latest.json", "https://lyrvan.io/labs/desktop/latest.json",
         "https://lyrvan.io"},
        {"lyrvan://auth/callback?code=1#x", "lyrvan://auth/callback?code=1#x", "lyrvan://auth"},
        {"http://[::1]:8080/a", "http://[::1]:8080/a", "http://[::1]:8080"},
    };
    // Parsing also normalises: scheme and host become lower case, an empty path becomes "/", and
    // the scheme's default port is dropped, so 443 vanishes from an https address while 5175 stays
    // on http. The origin stops after host and port, without the slash. The program's own scheme
    // gets no slash added to its origin either.
    for (const auto& g : good) {
        auto a = config::WebAddress::parse(g.text);
        ASSERT_TRUE(a) << g.text << ": " << a.error();
        EXPECT_EQ(a->text(), g.normal);
        EXPECT_EQ(a->origin(), g.origin);
    }
    // A scheme, two slashes and a host are all required. A port must be a number of at most 65535,
    // a scheme may not begin with a digit, and a bracketed host must be closed.
    for (const char* bad : {"", "localhost", "/index.html", "http://", "http:localhost", "http://exa mple.com/",
                            "http://host:99999/", "http://host:port/", "1http://x/", "http://[::1/",
                            // Their text would read back with another host.
                            "hps:////u@hf", "foo:////evil@host/x", "lyrvan-app:////evil/x"})
        EXPECT_FALSE(config::WebAddress::parse(bad)) << bad;
}

}  // namespace
}  // namespace lyrvan::test
