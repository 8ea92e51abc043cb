// lyrvan-embed: turns the built front-end into the sources of an embedded store.
//
//   lyrvan-embed store --dist DIR --out DIR [--prefix NAME] [--function QUALIFIED] [--quality Q]
//       Walks DIR, compresses every file as one Brotli stream, decodes each
//       stream back to check it, computes the script hashes, and writes into
//       --out: store.cpp (the tables), store.S (the streams, by .incbin),
//       blob-*.br (one stream per file) and manifest.json (what tests read).
//   lyrvan-embed icon --png FILE --out FILE.cpp
//       Decodes the 32 x 32 window icon into the RGBA pixels of DEFAULT_WINDOW_ICON.
//
// The output depends only on the input files and the options, and a file
// whose content would not change is not rewritten, so the build recompiles
// only what a change of the front-end touches.
#include <brotli/decode.h>
#include <brotli/encode.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "config/asset_index.h"
#include "config/asset_store.h"
#include "html_scripts.h"
#include "png.h"
#include "commands/sha256.h"
#include "csp_digest.h"

namespace fs = std::filesystem;
using namespace lyrvan;

namespace {

[[noreturn]] void die(const std::string& message) {
    std::cerr << "lyrvan-embed: " << message << "\n";
    std::exit(1);
}

std::vector<std::uint8_t> read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) die("cannot read " + p.string());
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Writes only when the content differs, through a temporary file and a rename
// so that a reader never sees half a file.
void write_if_changed(const fs::path& p, std::string_view content) {
    std::error_code ec;
    if (fs::exists(p, ec) && fs::file_size(p, ec) == content.size()) {
        auto old = read_file(p);
        if (old.size() == content.size() && (old.empty() || std::memcmp(old.data(), content.data(), old.size()) == 0))
            return;
    }
    fs::path tmp = p;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(content.data(), std::streamsize(content.size()));
        if (!out) die("cannot write " + tmp.string());
    }
    fs::rename(tmp, p, ec);
    if (ec) die("cannot replace " + p.string() + ": " + ec.message());
}

std::string_view as_text(const std::vector<std::uint8_t>& v) {
    return {reinterpret_cast<const char*>(v.data()), v.size()};
}
std::span<const std::uint8_t> as_bytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

bool ends_with(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// A C++ string literal for any bytes: printable ASCII as is, the rest as
// three-digit octal escapes (which never swallow the next character).
std::string cpp_literal(std::string_view bytes) {
    std::string out = "\"";
    for (unsigned char c : bytes) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c == '?') {
            out += "\\?";  // no trigraphs
        } else if (c >= 0x20 && c < 0x7f) {
            out += char(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        }
    }
    return out + "\"";
}

int window_bits_for(std::size_t size) {
    int bits = BROTLI_MIN_WINDOW_BITS;
    while (bits < BROTLI_MAX_WINDOW_BITS && (std::size_t(1) << bits) - 16 < size) ++bits;
    return bits;
}

bool is_text(std::string_view path) {
    for (std::string_view ext : {".html", ".js", ".mjs", ".css", ".json", ".svg", ".txt", ".map", ".xml"})
        if (ends_with(path, ext)) return true;
    return false;
}

struct Item {
    std::string path;  // "/assets/index-abc.js"
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> stored;
    std::array<std::uint8_t, 32> sha{};
    std::uint64_t checksum = 0;
    std::string blob;  // file name of the stream
};

void compress_item(Item& item, int quality) {
    const std::size_t n = item.data.size();
    std::size_t cap = std::max<std::size_t>(BrotliEncoderMaxCompressedSize(n), 64);
    item.stored.resize(cap);
    std::size_t out_len = cap;
    // A window just large enough for the file: nothing is lost, and the
    // decoder's ring buffer stays the size of the file.
    if (!BrotliEncoderCompress(quality, window_bits_for(n), is_text(item.path) ? BROTLI_MODE_TEXT : BROTLI_MODE_GENERIC,
                               n, item.data.data(), &out_len, item.stored.data()))
        die("compression failed for " + item.path);
    item.stored.resize(out_len);

    std::vector<std::uint8_t> back(n + 1);
    std::size_t back_len = back.size();
    if (BrotliDecoderDecompress(item.stored.size(), item.stored.data(), &back_len, back.data()) !=
            BROTLI_DECODER_RESULT_SUCCESS ||
        back_len != n || !std::equal(item.data.begin(), item.data.end(), back.begin()))
        die("stream of " + item.path + " does not decode back to the file");

    item.sha = lyrvan::sha256(item.data);
    item.checksum = config::content_checksum(item.data);
    const auto blob_digest = lyrvan::sha256(item.stored);
    item.blob = "blob-" + lyrvan::hex_encode(std::span<const std::uint8_t>(blob_digest).first(8)) + ".br";
}

struct BuiltIndex {
    std::uint64_t key = 0;
    std::vector<std::uint32_t> displacements;
    std::vector<std::size_t> slot_item;  // slot -> index into the keys
};

// Hash and displace: buckets are placed largest first, each with the first
// displacement that sends all its keys to free slots. Keys are few, so a
// failure simply moves to the next hash key.
BuiltIndex build_index(const std::vector<std::string>& keys) {
    BuiltIndex built;
    const std::size_t n = keys.size();
    if (n == 0) return built;
    const std::size_t buckets = (n + 3) / 4;
    for (std::uint64_t attempt = 0;; ++attempt) {
        built.key = 0x6c7972766e000000ull + attempt;
        std::vector<std::uint64_t> hashes(n);
        std::vector<std::vector<std::size_t>> members(buckets);
        for (std::size_t i = 0; i < n; ++i) {
            hashes[i] = config::path_hash(built.key, keys[i]);
            members[config::path_bucket(hashes[i], buckets)].push_back(i);
        }
        std::vector<std::size_t> order(buckets);
        for (std::size_t b = 0; b < buckets; ++b) order[b] = b;
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return members[a].size() > members[b].size(); });
        built.displacements.assign(buckets, 0);
        built.slot_item.assign(n, 0);
        std::vector<bool> used(n, false);
        bool ok = true;
        for (std::size_t b : order) {
            if (members[b].empty()) continue;
            bool placed = false;
            std::vector<std::size_t> slots;
            for (std::uint32_t d = 0; d < (1u << 20) && !placed; ++d) {
                slots.clear();
                for (std::size_t i : members[b]) {
                    std::size_t s = config::displaced_slot(hashes[i], d, n);
                    if (used[s] || std::find(slots.begin(), slots.end(), s) != slots.end()) break;
                    slots.push_back(s);
                }
                if (slots.size() != members[b].size()) continue;
                built.displacements[b] = d;
                for (std::size_t k = 0; k < slots.size(); ++k) {
                    used[slots[k]] = true;
                    built.slot_item[slots[k]] = members[b][k];
                }
                placed = true;
            }
            if (!placed) {
                ok = false;
                break;
            }
        }
        if (ok) return built;
    }
}

std::string hex64(std::uint64_t v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%016llxull", static_cast<unsigned long long>(v));
    return buf;
}

std::string uint_list(const std::vector<std::uint32_t>& v) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + std::to_string(v[i]) + "u";
    return out;
}

struct Options {
    std::map<std::string, std::string> values;
    std::string get(const std::string& k, const std::string& def = {}) const {
        auto it = values.find(k);
        return it == values.end() ? def : it->second;
    }
    std::string need(const std::string& k) const {
        auto it = values.find(k);
        if (it == values.end() || it->second.empty()) die("missing --" + k);
        return it->second;
    }
};

int run_store(const Options& opt) {
    const fs::path dist = opt.need("dist");
    const fs::path out = opt.need("out");
    const std::string prefix = opt.get("prefix", "frontend");
    const std::string function = opt.get("function", "lyrvan::config::embedded_asset_store");
    const int quality = std::stoi(opt.get("quality", "11"));
    if (quality < 0 || quality > 11) die("--quality must be 0 to 11");
    for (char c : prefix)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') die("--prefix must be an identifier");
    if (!fs::is_directory(dist)) die("not a folder: " + dist.string());

    std::vector<Item> items;
    for (const auto& entry : fs::recursive_directory_iterator(dist)) {
        if (!entry.is_regular_file()) continue;
        Item item;
        item.path = "/" + fs::relative(entry.path(), dist).generic_string();
        items.push_back(std::move(item));
    }
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.path < b.path; });
    for (Item& item : items) item.data = read_file(dist / item.path.substr(1));

    {
        std::atomic<std::size_t> next{0};
        unsigned workers = std::max(1u, std::min<unsigned>(std::thread::hardware_concurrency(), unsigned(items.size())));
        std::vector<std::thread> pool;
        for (unsigned w = 0; w < workers; ++w)
            pool.emplace_back([&] {
                for (std::size_t i; (i = next++) < items.size();) compress_item(items[i], quality);
            });
        for (auto& t : pool) t.join();
    }

    std::vector<std::string> paths;
    for (const Item& item : items) paths.push_back(item.path);
    const BuiltIndex file_index = build_index(paths);

    // Table order is slot order.
    std::vector<const Item*> table;
    for (std::size_t s : file_index.slot_item) table.push_back(&items[s]);

    std::vector<std::string> global;
    for (const Item* item : table)
        if (ends_with(item->path, ".js") || ends_with(item->path, ".mjs")) global.push_back(embed::csp_hash_source(item->data));

    std::vector<std::pair<std::string, std::vector<std::string>>> pages;
    for (const Item& item : items) {
        if (!ends_with(item.path, ".html")) continue;
        std::vector<std::string> hashes;
        for (std::string_view script : embed::inline_scripts(as_text(item.data)))
            hashes.push_back(embed::csp_hash_source(as_bytes(script)));
        if (!hashes.empty()) pages.emplace_back(item.path, std::move(hashes));
    }
    std::vector<std::string> page_paths;
    for (auto& p : pages) page_paths.push_back(p.first);
    const BuiltIndex page_index = build_index(page_paths);

    std::error_code ec;
    fs::create_directories(out, ec);

    // The streams, one file each, named by their digest.
    std::set<std::string> blobs;
    for (const Item& item : items) {
        blobs.insert(item.blob);
        write_if_changed(out / item.blob, as_text(item.stored));
    }
    for (const auto& entry : fs::directory_iterator(out)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("blob-", 0) == 0 && ends_with(name, ".br") && !blobs.count(name)) fs::remove(entry.path(), ec);
    }

    const std::string sym = "lyrvan_store_" + prefix + "_blob_";
    std::ostringstream s;
    s << "/* Generated by lyrvan-embed: the compressed front-end files. Do not edit. */\n";
    s << "\t.section .rodata.lyrvan_store_" << prefix << ",\"a\",%progbits\n";
    for (std::size_t i = 0; i < table.size(); ++i) {
        s << "\t.balign 16\n\t.globl " << sym << i << "\n\t.hidden " << sym << i << "\n\t.type " << sym << i
          << ", %object\n"
          << sym << i << ":\n\t.incbin \"" << table[i]->blob << "\"\n\t.size " << sym << i << ", "
          << table[i]->stored.size() << "\n";
    }
    s << "\t.section .note.GNU-stack,\"\",%progbits\n";
    write_if_changed(out / "store.S", s.str());

    std::ostringstream c;
    c << "// Generated by lyrvan-embed: the table of the embedded front-end files. Do not edit.\n"
      << "#include <cstdint>\n#include <span>\n\n#include \"config/asset_store.h\"\n\n";
    if (!table.empty()) {
        c << "extern \"C\" {\n";
        for (std::size_t i = 0; i < table.size(); ++i) c << "extern const unsigned char " << sym << i << "[];\n";
        c << "}\n\n";
    }
    c << "namespace {\n\nusing namespace ::lyrvan::config;\n\n";
    if (!global.empty()) {
        c << "constexpr ScriptHash kGlobalHashes[] = {\n";
        for (const auto& h : global) c << "    {HashKind::Script, " << cpp_literal(h) << "},\n";
        c << "};\n\n";
    }
    for (std::size_t p = 0; p < page_index.slot_item.size(); ++p) {
        const auto& page = pages[page_index.slot_item[p]];
        c << "constexpr ScriptHash kPage" << p << "[] = {\n";
        for (const auto& h : page.second) c << "    {HashKind::Script, " << cpp_literal(h) << "},\n";
        c << "};\n";
    }
    if (!pages.empty()) {
        c << "\nconstexpr PageHashes kPages[] = {\n";
        for (std::size_t p = 0; p < page_index.slot_item.size(); ++p)
            c << "    {" << cpp_literal(pages[page_index.slot_item[p]].first) << ", kPage" << p << "},\n";
        c << "};\nconstexpr std::uint32_t kPageDisplacements[] = {" << uint_list(page_index.displacements)
          << "};\n\n";
    }
    if (!table.empty()) {
        c << "constexpr EmbeddedFile kFiles[] = {\n";
        for (std::size_t i = 0; i < table.size(); ++i)
            c << "    {" << cpp_literal(table[i]->path) << ", {" << sym << i << ", " << table[i]->stored.size() << "u}, "
              << table[i]->data.size() << "u, " << hex64(table[i]->checksum) << "},\n";
        c << "};\nconstexpr std::uint32_t kFileDisplacements[] = {" << uint_list(file_index.displacements)
          << "};\n\n";
    }
    c << "}  // namespace\n\n";

    std::string ns, name = function;
    if (auto pos = function.rfind("::"); pos != std::string::npos) {
        ns = function.substr(0, pos);
        name = function.substr(pos + 2);
        if (ns.rfind("::", 0) == 0) ns = ns.substr(2);
    }
    if (!ns.empty()) c << "namespace " << ns << " {\n\n";
    c << "::lyrvan::config::AssetStore " << name << "() {\n    return ::lyrvan::config::AssetStore(\n";
    if (table.empty())
        c << "        {}, {},\n";
    else
        c << "        {" << hex64(file_index.key) << ", kFileDisplacements}, kFiles,\n";
    c << "        " << (global.empty() ? "{}" : "kGlobalHashes") << ",\n";
    if (pages.empty())
        c << "        {}, {});\n";
    else
        c << "        {" << hex64(page_index.key) << ", kPageDisplacements}, kPages);\n";
    c << "}\n";
    if (!ns.empty()) c << "\n}  // namespace " << ns << "\n";
    write_if_changed(out / "store.cpp", c.str());

    nlohmann::ordered_json manifest;
    manifest["quality"] = quality;
    manifest["files"] = nlohmann::ordered_json::array();
    for (const Item* item : table)
        manifest["files"].push_back({{"path", item->path},
                                     {"stored", item->stored.size()},
                                     {"decoded", item->data.size()},
                                     {"sha256", lyrvan::hex_encode(item->sha)}});
    write_if_changed(out / "manifest.json", manifest.dump(2) + "\n");
    return 0;
}

int run_icon(const Options& opt) {
    const fs::path png = opt.need("png");
    const fs::path out = opt.need("out");
    std::string error;
    auto image = embed::decode_png(read_file(png), error);
    if (!error.empty()) die(png.string() + ": " + error);
    if (image.width != 32 || image.height != 32) die(png.string() + ": the window icon must be 32 x 32 pixels");

    std::ostringstream c;
    c << "// Generated by lyrvan-embed from " << png.filename().string() << ". Do not edit.\n"
      << "#include \"config/window_icon.h\"\n\nnamespace lyrvan::config {\nnamespace {\n\n"
      << "// One row of 32 pixels per line, red, green, blue, alpha.\n"
      << "constexpr unsigned char kPixels[" << image.rgba.size() + 1 << "] =\n";
    for (std::uint32_t y = 0; y < image.height; ++y)
        c << "    " << cpp_literal(std::string_view(reinterpret_cast<const char*>(&image.rgba[y * 128]), 128)) << "\n";
    c << "    ;\n\n}  // namespace\n\nconst IconImage DEFAULT_WINDOW_ICON{std::span<const std::uint8_t>(kPixels, "
      << image.rgba.size() << "), 32, 32};\n\n}  // namespace lyrvan::config\n";
    fs::create_directories(out.parent_path());
    write_if_changed(out, c.str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) die("usage: lyrvan-embed store|icon --option value ...");
    std::string command = argv[1];
    Options opt;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--", 0) != 0 || i + 1 >= argc) die("bad argument " + arg);
        opt.values[arg.substr(2)] = argv[++i];
    }
    if (command == "store") return run_store(opt);
    if (command == "icon") return run_icon(opt);
    die("unknown command " + command);
}
