// The generator as the build runs it: same input, same bytes; a change
// rewrites only what it touches, so the build recompiles only that.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>

#include "test_support.h"

namespace lyrvan::test {
namespace {

namespace fs = std::filesystem;

// Runs the tool through the shell and hands back the raw std::system status. The tests compare it
// only with 0, which means the tool ran and succeeded. Single quotes keep a path with spaces as
// one argument, and 2>&1 puts the tool's error text in the same stream as its output.
int run_generator(const fs::path& dist, const fs::path& out, int quality = 5) {
    std::string cmd = std::string("'") + LYRVAN_EMBED_TOOL + "' store --dist '" + dist.string() + "' --out '" +
                      out.string() + "' --prefix gen_test --quality " + std::to_string(quality) + " 2>&1";
    return std::system(cmd.c_str());
}

// Maps each file name in a folder to its bytes, so comparing two results checks names and contents
// at once. It does not descend: the entries must be plain files.
std::map<std::string, std::vector<std::uint8_t>> folder(const fs::path& dir) {
    std::map<std::string, std::vector<std::uint8_t>> out;
    for (const auto& e : fs::directory_iterator(dir)) out[e.path().filename().string()] = read_bytes(e.path());
    return out;
}

class Generator : public ::testing::Test {
protected:
    // Each test works in a folder named after itself, so tests cannot disturb each other. It is
    // emptied first because files left by an earlier run would be counted as output.
    void SetUp() override {
        root_ = fs::path(LYRVAN_TEST_OUT) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(root_);
        fs::create_directories(root_);
        dist_ = root_ / "dist";
        // The tests get a private copy because one of them edits the front-end; the shared fixture
        // must stay as it is.
        fs::copy(LYRVAN_FIXTURE_DIST, dist_, fs::copy_options::recursive);
    }
    fs::path root_, dist_;
};

TEST_F(Generator, SameInputGivesByteIdenticalOutput) {
    ASSERT_EQ(run_generator(dist_, root_ / "a"), 0);
    ASSERT_EQ(run_generator(dist_, root_ / "b"), 0);
    auto a = folder(root_ / "a"), b = folder(root_ / "b");
    EXPECT_EQ(a, b);
    EXPECT_TRUE(a.count("store.cpp") && a.count("store.S") && a.count("manifest.json"));
    std::size_t blobs = 0;
    // The comparison adds 1 for a blob and 0 for any other file.
    for (const auto& [name, bytes] : a) blobs += name.starts_with("blob-");
    EXPECT_EQ(blobs, read_manifest(root_ / "a" / "manifest.json").size());
    const std::string cpp(a["store.cpp"].begin(), a["store.cpp"].end());
    // Both the input and the output folder lie under root_, so one search for that prefix covers
    // both paths.
    EXPECT_EQ(cpp.find(root_.string()), std::string::npos) << "no build paths in the sources";
}

TEST_F(Generator, OnlyWhatChangedIsRewritten) {
    const fs::path out = root_ / "out";
    ASSERT_EQ(run_generator(dist_, out), 0);
    // Age every output, then see which ones a run touches.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
    // Holds the time read back from each file rather than the time asked for, since a file system
    // may round what it stores and every file would then look touched.
    std::map<std::string, fs::file_time_type> aged;
    auto age = [&] {
        aged.clear();
        for (const auto& e : fs::directory_iterator(out)) {
            fs::last_write_time(e.path(), old);
            aged[e.path().filename().string()] = fs::last_write_time(e.path());
        }
    };
    // Names the files that are new since the last age() or whose time has moved. A deleted file
    // does not show up here, which is why removed blobs are worked out separately below.
    auto touched = [&] {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(out)) {
            auto it = aged.find(e.path().filename().string());
            if (it == aged.end() || fs::last_write_time(e.path()) != it->second)
                names.insert(e.path().filename().string());
        }
        return names;
    };
    age();
    ASSERT_EQ(run_generator(dist_, out), 0);
    EXPECT_TRUE(touched().empty()) << "an unchanged front-end rewrites nothing";

    const auto before = folder(out);
    {
        // The inner block closes the stream, so the added line is on disk before the generator
        // reads the file.
        std::ofstream f(dist_ / "assets" / "chunk.js", std::ios::app);
        f << "export const more = 1;\n";
    }
    ASSERT_EQ(run_generator(dist_, out), 0);
    const auto after = folder(out);
    // A changed file gets a blob under another name, so one edit shows as one name added and one
    // removed.
    std::set<std::string> new_blobs, gone_blobs;
    for (const auto& [name, bytes] : after)
        if (name.starts_with("blob-") && !before.count(name)) new_blobs.insert(name);
    for (const auto& [name, bytes] : before)
        if (name.starts_with("blob-") && !after.count(name)) gone_blobs.insert(name);
    EXPECT_EQ(new_blobs.size(), 1u);
    EXPECT_EQ(gone_blobs.size(), 1u) << "the old stream of the changed file is removed";
    // The times set by age() still serve as the baseline, because the run in between touched
    // nothing.
    auto t = touched();
    std::set<std::string> expected = {"store.cpp", "store.S", "manifest.json"};
    expected.insert(new_blobs.begin(), new_blobs.end());
    EXPECT_EQ(t, expected);
}

TEST_F(Generator, QualityChangesTheStreamsNotTheContent) {
    ASSERT_EQ(run_generator(dist_, root_ / "q0", 0), 0);
    ASSERT_EQ(run_generator(dist_, root_ / "q11", 11), 0);
    auto low = read_manifest(root_ / "q0" / "manifest.json");
    auto high = read_manifest(root_ / "q11" / "manifest.json");
    ASSERT_EQ(low.size(), high.size());
    std::size_t low_total = 0, high_total = 0;
    // Entries are paired by position, which needs both manifests in the same order. Equal hashes
    // at both qualities show that sha256 covers the content and not the compressed stream.
    for (std::size_t i = 0; i < low.size(); ++i) {
        EXPECT_EQ(low[i].sha256, high[i].sha256);
        low_total += low[i].stored;
        high_total += high[i].stored;
    }
    // Only the totals are compared; a single file need not get smaller at the higher quality.
    EXPECT_LT(high_total, low_total);
}

TEST_F(Generator, RefusesAMissingFolder) {
    EXPECT_NE(run_generator(root_ / "nowhere", root_ / "out"), 0);
}

}  // namespace
}  // namespace lyrvan::test
