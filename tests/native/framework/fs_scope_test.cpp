// The file-system scope: escaped patterns admit one file, and every check
// runs on the canonical path.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "framework/fs_scope.h"

using namespace lyrvan::fw;
namespace fs = std::filesystem;

// Works from the bottom up: glob patterns on hand-picked pairs, then against a small recursive
// matcher kept here as a yardstick, then the path functions, then the scope that uses patterns to
// answer permits. Patterns meant literally go through escape_glob before they reach glob_match or
// allow. Only the path test touches the disk, where it builds a temporary tree with a directory
// symlink and removes it at the end. The tests share no state, so they can run in any order.
TEST(Glob, EscapedLiteralsMatchOnlyThemselves) {
    // In four of the five rows `other` is a path the literal would match if it were read as a
    // pattern, such as /d/[ab] against /d/a, so a missed escape shows up as a false match.
    struct Case {
        const char* literal;
        const char* other;
    } cases[] = {{"/d/a*b", "/d/aXb"}, {"/d/a?b", "/d/aXb"}, {"/d/[ab]", "/d/a"}, {"/d/x]", "/d/x"}, {"/d/**", "/d/e/f"}};
    for (const auto& c : cases) {
        std::string p = escape_glob(c.literal);
        EXPECT_TRUE(glob_match(p, c.literal)) << p;
        EXPECT_FALSE(glob_match(p, c.other)) << p;
    }
    EXPECT_TRUE(glob_match("/data/**", "/data/a/b/c"));
    EXPECT_TRUE(glob_match("/data/**", "/data/x"));
    // The slash before the stars is part of the pattern, so a sibling folder that merely starts
    // with the same letters stays out.
    EXPECT_FALSE(glob_match("/data/**", "/database/x"));
    EXPECT_FALSE(glob_match("/data/*", "/data/a/b"));
    EXPECT_TRUE(glob_match("/d/*.txt", "/d/x.txt"));
    EXPECT_TRUE(glob_match("/d/[!a]", "/d/b"));
}


namespace {
// A plain backtracking matcher of the same syntax, as the reference: slow on
// purpose-built patterns, exact on short ones.
bool reference(std::string_view p, std::string_view s) {
    // Each call takes one element off the front of the pattern and tries every length a star may
    // cover. Success needs pattern and path to run out together.
    if (p.empty()) return s.empty();
    if (p.starts_with("**")) {
        if (p.size() > 2 && p[2] == '/' && reference(p.substr(3), s)) return true;
        for (size_t k = 0; k <= s.size(); ++k)
            if (reference(p.substr(2), s.substr(k))) return true;
        return false;
    }
    if (p[0] == '*') {
        for (size_t k = 0; k <= s.size(); ++k) {
            if (reference(p.substr(1), s.substr(k))) return true;
            if (k < s.size() && s[k] == '/') break;
        }
        return false;
    }
    if (s.empty()) return false;
    if (p[0] == '?') return s[0] != '/' && reference(p.substr(1), s.substr(1));
    if (p[0] == '[') {
        // Searching from index 2 makes the first character after `[` a member even when it is `]`,
        // so `[]a]` closes at index 3. A pattern too short to hold a class yields npos, which also
        // keeps p[1] from being read.
        auto close = p.find(']', 2);
        if (close != std::string_view::npos) {
            bool neg = p[1] == '!', in = false;
            for (size_t i = neg ? 2 : 1; i < close; ++i) in = in || p[i] == s[0];
            // A class refuses a slash even when negated. For `[!a]` against `b`, in is false and
            // neg is true, so they differ and the character matches.
            return s[0] != '/' && in != neg && reference(p.substr(close + 1), s.substr(1));
        }
    }
    // Reached by ordinary characters and by a `[` without a closing bracket, which then stands for
    // itself.
    return p[0] == s[0] && reference(p.substr(1), s.substr(1));
}
}  // namespace

// The matcher agrees with the reference on every short case drawn from a
// small alphabet (fixed seed), and stays linear where backtracking would
// take minutes.
TEST(Glob, AgreesWithABacktrackingReferenceAndNeverBacktracks) {
    const std::string pattern_chars = "ab/*?[]!", path_chars = "ab/";
    unsigned seed = 12345;
    auto next = [&](size_t n) {
        seed = seed * 1103515245u + 12345u;
        // The low bits of this kind of generator repeat after short cycles, so the draw is taken
        // from the upper ones.
        return (seed >> 16) % n;
    };
    for (int i = 0; i < 20000; ++i) {
        std::string p, s;
        // Lengths run from 0 to 6, so the empty pattern and the empty path are drawn too.
        for (size_t k = next(7); k > 0; --k) p += pattern_chars[next(pattern_chars.size())];
        for (size_t k = next(7); k > 0; --k) s += path_chars[next(path_chars.size())];
        // Classes of the reference's simple form only: "[" + letters + "]".
        if (p.find('[') != std::string::npos || p.find(']') != std::string::npos || p.find('!') != std::string::npos)
            continue;
        ASSERT_EQ(glob_match(p, s), reference(p, s)) << "pattern " << p << ", path " << s;
    }
    // The random loop skips patterns with brackets or `!`, so classes are compared here, each
    // pattern against each path.
    for (const char* p : {"[ab]", "[!a]", "a[b]/*", "*[a]"})
        for (const char* s : {"a", "b", "ab/x", "ba", "/"}) EXPECT_EQ(glob_match(p, s), reference(p, s)) << p << " " << s;

    // Twelve `*a` pairs can be laid over forty a's in more than five billion ways, and a
    // backtracker would try them all before finding that no `b` follows.
    std::string pathological;
    for (int i = 0; i < 12; ++i) pathological += "*a";
    pathological += "b";
    EXPECT_FALSE(glob_match(pathological, std::string(40, 'a')));
    EXPECT_FALSE(glob_match(std::string(30, '*') + "**/b", std::string(2000, 'a') + "/c"));
    // The same pattern must still succeed once the `b` is there, so a matcher that merely gives up
    // early fails here.
    EXPECT_TRUE(glob_match(pathological, std::string(40, 'a') + "b"));
}

TEST(Paths, NormaliseCanonicaliseAndContain) {
    EXPECT_EQ(normalize_path("//a/./b//c/"), "/a/b/c");
    EXPECT_EQ(normalize_path("/a/b/../c"), "/a/c");
    EXPECT_TRUE(path_within("/a/b", "/a/b/c"));
    EXPECT_TRUE(path_within("/a/b", "/a/b"));
    // Containment goes by whole path components; a shared string prefix is not enough.
    EXPECT_FALSE(path_within("/a/b", "/a/bc"));

    fs::path root = fs::temp_directory_path() / ("fsscope-" + std::to_string(::getpid()));
    fs::create_directories(root / "real");
    std::ofstream(root / "real" / "f.txt") << "x";
    fs::create_directory_symlink(root / "real", root / "link");
    // The temporary folder may itself be reached through a link, so expected paths are built on
    // its resolved form.
    std::string canon_root = *canonical_existing(root.string());

    EXPECT_EQ(*canonical_existing((root / "link" / "f.txt").string()), canon_root + "/real/f.txt");
    // Neither `new` nor `g.txt` exists. The deepest existing ancestor, `link`, is resolved to
    // `real` and the missing tail is put back behind it.
    EXPECT_EQ(*canonical_or_ancestor((root / "link" / "new" / "g.txt").string()), canon_root + "/real/new/g.txt");
    EXPECT_FALSE(canonical_existing((root / "missing").string()).has_value());
    EXPECT_FALSE(canonical_or_ancestor("relative/path").has_value());
    // The system would stop at the NUL and resolve the folder before it.
    const std::string with_nul = (root / "real").string() + std::string("\0/../../x", 9);
    // The suffix was built with an explicit length of 9 because a plain C string would have ended
    // at its leading NUL and added nothing.
    EXPECT_FALSE(canonical_existing(with_nul).has_value());
    EXPECT_FALSE(canonical_or_ancestor(with_nul).has_value());
    fs::remove_all(root);
}

TEST(FsScope, PermitsOnlyAdmittedPatternsAndNotifiesOutsideTheLock) {
    FsScope scope;
    std::vector<std::string> heard;
    scope.on_allowed([&](const std::string& p) {
        heard.push_back(p);
        EXPECT_FALSE(scope.permits("/nothing"));  // the lock is free again
    });
    scope.allow({escape_glob("/home/u/a*b")}, "/home/u/a*b");
    scope.allow({escape_glob("/home/u/a*b")}, "/home/u/a*b");
    // Allowing the same pattern twice stores it once, yet the listener hears of both calls.
    EXPECT_EQ(scope.patterns().size(), 1u);
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_TRUE(scope.permits("/home/u/a*b"));
    EXPECT_FALSE(scope.permits("/home/u/aXb"));
    // The second argument admits extra patterns for this call only; the scope itself holds nothing
    // under /data. The third one denies, and on the next line it wins over the admitting pattern.
    EXPECT_TRUE(scope.permits("/data/app/x", {"/data/app/**"}));
    EXPECT_FALSE(scope.permits("/data/app/x", {"/data/app/**"}, {"/data/app/x"}));
}
