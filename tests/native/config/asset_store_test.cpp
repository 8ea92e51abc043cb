/*
 * Checks the asset store against sources outside it: the built files on disk, a manifest, and
 * digests computed with OpenSSL. The parameterised tests run over both the real frontend and a
 * small fixture site, and the others cover page hashes, path matching and content types. OneFile
 * assembles a store by hand so that a stream can disagree with its recorded length and checksum.
 * The rule behind the reading tests is that get yields the exact bytes or nothing.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "config/asset_index.h"
#include "config/asset_store.h"
#include "test_support.h"

namespace lyrvan::test {
namespace {

using config::AssetStore;
using config::EmbeddedFile;
using config::ScriptHash;

// One site to test: manifest and dist must describe the same build. The store is given as a
// function, so it is made inside each test rather than while the table is initialised.
struct StoreCase {
    const char* name;
    AssetStore (*store)();
    const char* manifest;
    const char* dist;
};

const StoreCase kStores[] = {
    {"frontend", config::embedded_asset_store, LYRVAN_FRONTEND_MANIFEST, LYRVAN_FRONTEND_DIST},
    {"fixture", fixture_store, LYRVAN_FIXTURE_MANIFEST, LYRVAN_FIXTURE_DIST},
};

class EveryStore : public ::testing::TestWithParam<StoreCase> {};

TEST_P(EveryStore, GetReturnsEachBuiltFileByteForByte) {
    const auto& c = GetParam();
    AssetStore store = c.store();
    auto rows = read_manifest(c.manifest);
    // An empty manifest would let the loop pass without checking a single file.
    ASSERT_FALSE(rows.empty());
    for (const auto& row : rows) {
        auto bytes = store.get(row.path);
        ASSERT_TRUE(bytes) << row.path;
        EXPECT_EQ(*bytes, read_bytes(std::string(c.dist) + row.path)) << row.path;
        EXPECT_EQ(bytes->size(), row.decoded) << row.path;
        EXPECT_EQ(openssl_sha256_hex(bytes->data(), bytes->size()), row.sha256) << row.path;
    }
}

TEST_P(EveryStore, IterYieldsTheManifestInTableOrderWithStoredSizes) {
    const auto& c = GetParam();
    AssetStore store = c.store();
    auto rows = read_manifest(c.manifest);
    auto files = store.iter();
    ASSERT_EQ(files.size(), rows.size());
    std::size_t on_disk = 0;
    // Adds 1 for each regular file and 0 for a directory. Counting the disk catches a file that
    // both the manifest and the store have missed.
    for (const auto& e : std::filesystem::recursive_directory_iterator(c.dist)) on_disk += e.is_regular_file();
    EXPECT_EQ(files.size(), on_disk);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(files[i].path, rows[i].path);
        // This is the size as stored, not the decoded size that the test above compares.
        EXPECT_EQ(files[i].stored.size(), rows[i].stored);
        EXPECT_EQ(files[i].path.front(), '/');
    }
}

TEST_P(EveryStore, GlobalHashesAreThoseOfEveryScriptFileComputedIndependently) {
    const auto& c = GetParam();
    AssetStore store = c.store();
    // Filled in manifest order and compared as a whole below, so the order of the hashes matters
    // too.
    std::vector<std::string> expected;
    for (const auto& row : read_manifest(c.manifest))
        if (ends_with(row.path, ".js") || ends_with(row.path, ".mjs"))
            expected.push_back(openssl_csp_hash(read_bytes(std::string(c.dist) + row.path)));
    ASSERT_FALSE(expected.empty());
    std::vector<std::string> actual;
    for (const ScriptHash& h : store.global_hashes()) {
        EXPECT_EQ(h.kind, config::HashKind::Script);
        // A SHA-256 digest of 32 bytes is 44 base64 characters; "'sha256-" adds 8 and the closing
        // quote 1, making 53.
        EXPECT_EQ(h.source.size(), 53u);
        actual.emplace_back(h.source);
    }
    EXPECT_EQ(actual, expected);
    // Any page without inline scripts of its own gets just these.
    auto other = store.csp_hashes("/assets/not-a-page.html");
    EXPECT_EQ(other.size(), expected.size());
}

INSTANTIATE_TEST_SUITE_P(Stores, EveryStore, ::testing::ValuesIn(kStores),
                         [](const auto& info) { return std::string(info.param.name); });

// Copies the hash texts out as strings, so that lists from the store and lists computed here
// compare by content.
std::vector<std::string> sources(const std::vector<ScriptHash>& hashes) {
    std::vector<std::string> out;
    for (const auto& h : hashes) out.emplace_back(h.source);
    return out;
}

TEST(AssetStore, IndexPageHashesAreTheGlobalOnesAndItsInlineScripts) {
    AssetStore store = config::embedded_asset_store();
    const std::string html = read_text(std::string(LYRVAN_FRONTEND_DIST) + "/index.html");
    auto expected = sources(std::vector<ScriptHash>(store.global_hashes().begin(), store.global_hashes().end()));
    // The inline scripts, found here with a plain expression of our own.
    static const std::regex kScript(R"(<script(\s[^>]*)?>([\s\S]*?)</script>)", std::regex::icase);
    std::size_t inline_count = 0;
    // Group 1 holds the tag's attributes and group 2 the body. The body match is lazy, so it stops
    // at the first closing tag instead of running on to the last one.
    for (std::sregex_iterator it(html.begin(), html.end(), kScript), end; it != end; ++it) {
        // A script with src has its code in another file, so the page adds no hash for it.
        if ((*it)[1].str().find("src=") != std::string::npos) continue;
        expected.push_back(openssl_csp_hash((*it)[2].str()));
        ++inline_count;
    }
    ASSERT_GE(inline_count, 1u) << "the host page keeps its inline start-up script";
    // The global hashes come first, then the inline ones in page order.
    EXPECT_EQ(sources(store.csp_hashes("/index.html")), expected);
}

TEST(AssetStore, FixturePageHashesSkipCommentsAndScriptsWithSrc) {
    AssetStore store = fixture_store();
    const std::size_t globals = store.global_hashes().size();
    auto index = sources(store.csp_hashes("/index.html"));
    ASSERT_EQ(index.size(), globals + 2);
    EXPECT_EQ(index[globals], openssl_csp_hash(std::string(R"(window.first = "a > b";)")));
    // The hash covers the body exactly, including its line breaks and indentation; trimming would
    // give a digest that no browser computes.
    EXPECT_EQ(index[globals + 1], openssl_csp_hash(std::string("\n      window.second = '</scr' + 'ipt>';\n    ")));
    EXPECT_EQ(store.csp_hashes("/pages/nonce.html").size(), globals + 1);
    // A script path has no inline scripts, so only the global hashes remain.
    EXPECT_EQ(store.csp_hashes("/assets/app.js").size(), globals);
}

TEST(AssetStore, PathsMatchExactlyAndCaseSensitively) {
    AssetStore store = config::embedded_asset_store();
    std::string script;
    // The rest of the built script's name can differ between builds, so it is found by its prefix
    // and extension.
    for (const auto& f : store.iter())
        if (f.path.starts_with("/assets/index-") && ends_with(f.path, ".js")) script = std::string(f.path);
    ASSERT_FALSE(script.empty());
    std::string capitalised = script;
    capitalised.replace(capitalised.find("index"), 5, "INDEX");

    // Near misses that any tidying of the path would turn into hits. The one with length 12 is the
    // 11 characters of "/index.html" plus a NUL, which must count as part of the name.
    const std::string misses[] = {
        "index.html",   "/Index.html",          "/INDEX.HTML", "/index.html/", "/index.htm",
        "//index.html", std::string("/index.html\0", 12), "",   "/",            capitalised,
        script.substr(1), script + "x",
    };
    for (const auto& m : misses) EXPECT_FALSE(store.get(m)) << '"' << m << '"';
    EXPECT_TRUE(store.get(script));
    // A default-constructed store is usable and simply holds nothing.
    EXPECT_FALSE(AssetStore().get("/index.html"));
    EXPECT_TRUE(AssetStore().iter().empty());

    AssetStore fixture = fixture_store();
    auto empty = fixture.get("/assets/empty.txt");
    // An empty file is a result with no bytes, which differs from the missing result given for an
    // unknown path.
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    EXPECT_TRUE(fixture.get("/assets/Read Me.txt"));
    EXPECT_FALSE(fixture.get("/assets/read me.txt"));
}

TEST(AssetStore, EmptySiteHasNoFilesAndNoHashes) {
    AssetStore store = empty_store();
    EXPECT_TRUE(store.iter().empty());
    EXPECT_FALSE(store.get("/index.html"));
    EXPECT_TRUE(store.csp_hashes("/index.html").empty());
}

// A one-row store over bytes of our choosing.
struct OneFile {
    OneFile(std::vector<std::uint8_t> s, std::vector<std::uint8_t> c) : stream(std::move(s)), content(std::move(c)) {}
    std::vector<std::uint8_t> stream;
    std::vector<std::uint8_t> content;
    std::uint32_t displacement = 0;
    EmbeddedFile row;

    AssetStore store() {
        // Length and checksum are taken from content, while the bytes to decode come from stream.
        // Passing a stream that does not match content is how the tests below make a damaged row.
        row = EmbeddedFile{"/f.js", stream, content.size(), config::content_checksum(content)};
        // The store looks into displacement and row, which are members here, so the OneFile has to
        // outlive the store it returns.
        return AssetStore(config::PathIndex{7, std::span(&displacement, 1)}, std::span(&row, 1), {}, {}, {});
    }
};

std::vector<std::uint8_t> compress(const std::vector<std::uint8_t>& in, int quality = 9) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(in.size()) + 16);
    // n goes in as the room available in out and comes back as the compressed size, to which out
    // is then cut.
    std::size_t n = out.size();
    EXPECT_TRUE(BrotliEncoderCompress(quality, 22, BROTLI_MODE_TEXT, in.size(), in.data(), &n, out.data()));
    out.resize(n);
    return out;
}

// Makes repeatable, compressible text of exactly n bytes. The seed is fixed, and unsigned
// arithmetic wraps by definition, so each run gives the same words.
std::vector<std::uint8_t> sample_text(std::size_t n) {
    std::vector<std::uint8_t> v;
    const std::string words[] = {"const ", "value", " = ", "render(", ");\n", "function ", "return ", "{ ", " }"};
    for (std::uint32_t x = 12345; v.size() < n;) {
        x = x * 1103515245u + 12345u;
        // Uses the upper half of x. The first step gives x = 3554416254, whose upper half is
        // 54236; modulo 9 that is 2, so the text starts with " = ".
        const auto& w = words[(x >> 16) % 9];
        v.insert(v.end(), w.begin(), w.end());
    }
    // The last word may run past n, so the surplus is cut off.
    v.resize(n);
    return v;
}

TEST(AssetStore, DamagedStreamsGiveNoneNeverPartialBytes) {
    const auto content = sample_text(20000);
    const auto good = compress(content);
    {
        // The undamaged stream must decode first, or the refusals below could have another cause.
        OneFile f{good, content};
        auto bytes = f.store().get("/f.js");
        ASSERT_TRUE(bytes);
        EXPECT_EQ(*bytes, content);
    }
    // Truncated anywhere.
    for (std::size_t keep : {std::size_t(0), std::size_t(1), good.size() / 2, good.size() - 1}) {
        OneFile f{std::vector<std::uint8_t>(good.begin(), good.begin() + keep), content};
        EXPECT_FALSE(f.store().get("/f.js")) << "kept " << keep;
    }
    // One damaged byte anywhere: refused, whether the stream breaks or still
    // decodes to other content.
    for (std::size_t pos = 0; pos < good.size(); pos += std::max<std::size_t>(1, good.size() / 97)) {
        auto bad = good;
        // Flipping one bit always changes the byte, whatever it was.
        bad[pos] ^= 0x20;
        OneFile f{bad, content};
        EXPECT_FALSE(f.store().get("/f.js")) << "byte " << pos;
    }
    // A valid stream of other content of the same length.
    auto other = content;
    // None of the sample words contains '#', so this is a real change. The length stays 20000,
    // which leaves the checksum to tell the two apart.
    other[100] = '#';
    OneFile swapped{compress(other), content};
    EXPECT_FALSE(swapped.store().get("/f.js"));
    // A stream that decodes to more than the recorded length.
    auto longer = content;
    // Now 20001 bytes against a recorded 20000.
    longer.push_back('x');
    OneFile overlong{compress(longer), content};
    EXPECT_FALSE(overlong.store().get("/f.js"));
}

TEST(AssetStore, ConcurrentGetsAgree) {
    AssetStore store = config::embedded_asset_store();
    const auto expected = store.get("/index.html");
    ASSERT_TRUE(expected);
    std::vector<std::thread> threads;
    // The threads only count failures, and the single check comes after they have been joined.
    std::atomic<int> mismatches{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i)
                for (const auto& f : store.iter())
                    if (!store.get(f.path)) ++mismatches;
            // Compares the whole result, so a missing file and differing bytes both count.
            if (store.get("/index.html") != expected) ++mismatches;
        });
    // The threads use store, expected and mismatches by reference, so they must end before these
    // locals do.
    for (auto& t : threads) t.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(AssetStore, ContentTypesByExtension) {
    // Only a dot in the last path segment starts an extension: "/assets.v2/noext" has one in its
    // directory and still gets the fallback type. With several dots, as in "pdf.worker.min-y.mjs",
    // the last one decides.
    const std::pair<const char*, const char*> cases[] = {
        {"/index.html", "text/html"},
        {"/assets/index-x.js", "text/javascript"},
        {"/assets/pdf.worker.min-y.mjs", "text/javascript"},
        {"/assets/index.css", "text/css"},
        {"/assets/logo.png", "image/png"},
        {"/assets/icon.svg", "image/svg+xml"},
        {"/assets/font.woff2", "font/woff2"},
        {"/assets/noext", "application/octet-stream"},
        {"/assets.v2/noext", "application/octet-stream"},
    };
    for (auto [path, type] : cases) EXPECT_EQ(config::content_type_for(path), type) << path;
}

}  // namespace
}  // namespace lyrvan::test
