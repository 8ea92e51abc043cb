// "allow_file" and what the page may read afterwards: decided on canonical
// paths, granting only the path that was checked.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "lib/allow_file.h"

namespace fs = std::filesystem;
using namespace lyrvan;

namespace {
// Checks which files a page may be granted, on a real directory tree built afresh for each test.
// The tree holds a data folder with a link inside it, a cache folder, a file outside both and one
// that counts as picked in a dialog. allow_file asks granted_ whether a path qualifies and, if so,
// records it in scope_, so the tests look at both the returned status and the recorded patterns.
class FileGrant : public ::testing::Test {
protected:
    void SetUp() override {
        char templ[] = "/tmp/lyrvan-grant-XXXXXX";
        // Resolved at once because the temporary folder may itself lie behind a link, and the
        // expected paths are compared as canonical text. mkdtemp rewrites its argument, hence the
        // writable array.
        root_ = fs::canonical(::mkdtemp(templ));
        data_ = root_ / "data" / "io.lyrvan.desktop";
        fs::create_directories(data_ / "a" / "b" / "c");
        fs::create_directories(data_ / "webview");
        fs::create_directories(root_ / "cache");
        // The link leads three levels down, so "link/../../.." means root_ when read as text but
        // data_ when the link is followed.
        fs::create_directory_symlink(data_ / "a" / "b" / "c", data_ / "link");
        std::ofstream(root_ / "data" / "secret.txt") << "outside";
        std::ofstream(data_ / "inside.txt") << "inside";
        std::ofstream(root_ / "picked.txt") << "picked";
        granted_ = GrantedFiles{[this](const std::string& c) { return c == (root_ / "picked.txt").native(); },
                                data_.native(), (root_ / "cache").native()};
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path root_, data_;
    GrantedFiles granted_;
    fw::FsScope scope_;
};
}  // namespace

TEST_F(FileGrant, NulAndParentComponentsAreRefusedAndGrantNothing) {
    const std::string outside = (root_ / "data" / "secret.txt").native();
    // The first path is built with an explicit length of 26; without it the string would end at
    // the NUL and the rest would never be tested.
    struct Case {
        std::string path, error;
    } cases[] = {
        {data_.native() + std::string("/webview\0/../../secret.txt", 26),
         "file access not granted: the path holds a NUL character"},
        {(data_ / "link" / ".." / ".." / ".." / "secret.txt").native(),
         "file access not granted: " + (data_ / "link" / ".." / ".." / ".." / "secret.txt").native() +
             " holds a \"..\" component"},
        {outside, "file access not granted: " + outside +
                      " was not chosen in a file dialog and is not in the app's data or cache folder"},
        {"relative/inside.txt", "allow_file needs an absolute path: relative/inside.txt"},
    };
    for (const auto& c : cases) {
        auto st = allow_file(scope_, granted_, c.path);
        ASSERT_FALSE(st.ok()) << c.path;
        EXPECT_EQ(st.error(), c.error);
    }
    // Checked after all the cases, so a refusal that still recorded something shows up here.
    EXPECT_TRUE(scope_.patterns().empty());
    EXPECT_FALSE(scope_.permits(outside));
}

TEST_F(FileGrant, OnlyTheCanonicalPathIsGranted) {
    // Through the link into the data folder: granted as the file it is.
    const std::string via_link = (data_ / "link" / "f.txt").native();
    ASSERT_TRUE(allow_file(scope_, granted_, via_link).ok());
    // The whole set is compared: neither the spelling through the link nor a folder may be
    // recorded. SetUp creates no f.txt, so a file that does not exist yet can be granted.
    EXPECT_EQ(scope_.patterns(), (std::set<std::string>{(data_ / "a" / "b" / "c" / "f.txt").native()}));
    ASSERT_TRUE(allow_file(scope_, granted_, (root_ / "picked.txt").native()).ok());
    EXPECT_TRUE(scope_.permits((root_ / "picked.txt").native()));
    // Asks granted_ directly: a file in the data folder qualifies without having been picked.
    EXPECT_TRUE(granted_.admits((data_ / "inside.txt").native()));
    EXPECT_FALSE(granted_.admits(data_.native())) << "the folder itself is not a file in it";
    EXPECT_EQ(not_granted_text("/x"),
              "file access not granted: /x was not chosen in a file dialog and is not in the app's data or cache folder");
}
