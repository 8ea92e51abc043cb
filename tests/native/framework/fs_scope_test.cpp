// The file-system scope: escaped patterns admit one file, and every check
// runs on the canonical path.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "framework/fs_scope.h"

using namespace lyrvan::fw;
namespace fs = std::filesystem;

TEST(Glob, EscapedLiteralsMatchOnlyThemselves) {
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
    EXPECT_FALSE(glob_match("/data/**", "/database/x"));
    EXPECT_FALSE(glob_match("/data/*", "/data/a/b"));
    EXPECT_TRUE(glob_match("/d/*.txt", "/d/x.txt"));
    EXPECT_TRUE(glob_match("/d/[!a]", "/d/b"));
}

TEST(Paths, NormaliseCanonicaliseAndContain) {
    EXPECT_EQ(normalize_path("//a/./b//c/"), "/a/b/c");
    EXPECT_EQ(normalize_path("/a/b/../c"), "/a/c");
    EXPECT_TRUE(path_within("/a/b", "/a/b/c"));
    EXPECT_TRUE(path_within("/a/b", "/a/b"));
    EXPECT_FALSE(path_within("/a/b", "/a/bc"));

    fs::path root = fs::temp_directory_path() / ("fsscope-" + std::to_string(::getpid()));
    fs::create_directories(root / "real");
    std::ofstream(root / "real" / "f.txt") << "x";
    fs::create_directory_symlink(root / "real", root / "link");
    std::string canon_root = *canonical_existing(root.string());

    EXPECT_EQ(*canonical_existing((root / "link" / "f.txt").string()), canon_root + "/real/f.txt");
    EXPECT_EQ(*canonical_or_ancestor((root / "link" / "new" / "g.txt").string()), canon_root + "/real/new/g.txt");
    EXPECT_FALSE(canonical_existing((root / "missing").string()).has_value());
    EXPECT_FALSE(canonical_or_ancestor("relative/path").has_value());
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
    EXPECT_EQ(scope.patterns().size(), 1u);
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_TRUE(scope.permits("/home/u/a*b"));
    EXPECT_FALSE(scope.permits("/home/u/aXb"));
    EXPECT_TRUE(scope.permits("/data/app/x", {"/data/app/**"}));
    EXPECT_FALSE(scope.permits("/data/app/x", {"/data/app/**"}, {"/data/app/x"}));
}
