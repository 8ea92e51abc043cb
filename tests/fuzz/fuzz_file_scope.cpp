// The file-access grant over a real folder tree with links leading in and
// out: whatever path the page sends, a grant admits only canonical paths the
// user granted, and afterwards the scope lets no other file of the tree be
// read. Escaped patterns match their own path only.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "framework/fs_scope.h"
#include "fuzz_support.h"
#include "lib/allow_file.h"

namespace fs = std::filesystem;
using namespace lyrvan;

namespace {

struct Tree {
    fs::path root, data, cache, picked;
    std::vector<std::string> files;  // canonical paths of every file in the tree
};

Tree& tree() {
    static Tree t;
    return t;
}

void make_tree() {
    Tree& t = tree();
    char templ[] = "/tmp/lyrvan-fuzz-scope-XXXXXX";
    t.root = fs::canonical(::mkdtemp(templ));
    t.data = t.root / "data" / "io.lyrvan.desktop";
    t.cache = t.root / "cache" / "io.lyrvan.desktop";
    fs::create_directories(t.data / "a" / "b" / "c");
    fs::create_directories(t.cache);
    fs::create_directories(t.root / "home");
    t.picked = t.root / "home" / "picked.txt";
    for (const fs::path& f : {t.data / "inside.txt", t.data / "a" / "b" / "c" / "deep.txt", t.cache / "c.txt",
                              t.root / "secret.txt", t.root / "data" / "secret.txt", t.picked,
                              t.root / "home" / "other.txt"}) {
        std::ofstream(f) << "x";
        t.files.push_back(f.native());
    }
    fs::create_directory_symlink(t.data / "a" / "b" / "c", t.data / "link");
    fs::create_symlink(t.root / "secret.txt", t.data / "out.txt");
    fs::create_directory_symlink(t.root, t.data / "up");
    std::atexit([] { fs::remove_all(tree().root); });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    make_tree();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Tree& t = tree();
    if (size == 0) return 0;
    const std::string bases[] = {t.data.native(), t.cache.native(), t.root.native(), t.picked.native(), "/", ""};
    const std::string path = bases[data[0] % std::size(bases)] + std::string(fuzz::text(data + 1, size - 1));

    const GrantedFiles granted{[&](const std::string& c) { return c == t.picked.native(); }, t.data.native(),
                               t.cache.native()};
    fw::FsScope scope;
    auto st = allow_file(scope, granted, path);
    const auto patterns = scope.patterns();
    if (st.ok()) {
        auto c = fw::canonical_or_ancestor(path);
        FUZZ_CHECK(c && granted.admits(*c), "%s", path.c_str());
        FUZZ_CHECK(patterns == std::set<std::string>{fw::escape_glob(*c)}, "%s", path.c_str());
        FUZZ_CHECK(path.find('\0') == std::string::npos);
    } else {
        FUZZ_CHECK(patterns.empty());
    }
    // Nothing of the tree becomes readable that the user did not grant.
    for (const auto& f : t.files) FUZZ_CHECK(!scope.permits(f) || granted.admits(f), "%s admits %s", path.c_str(), f.c_str());

    // An escaped literal matches itself and nothing else.
    const std::string literal(fuzz::text(data + 1, size - 1));
    const std::string pattern = fw::escape_glob(literal);
    FUZZ_CHECK(fw::glob_match(pattern, literal));
    const std::string other = literal + "x";
    FUZZ_CHECK(!fw::glob_match(pattern, other));
    // Any pattern against any path: answered (linearly; libFuzzer's timeout
    // catches a blow-up).
    const auto nl = literal.find('\n');
    if (nl != std::string::npos) (void)fw::glob_match(literal.substr(0, nl), literal.substr(nl + 1));
    return 0;
}
