// The embedded front-end: every file the Vite build produced, stored as one
// Brotli stream under its path, with the content-security hashes of the
// program's own scripts. The data is fixed at build time by the generator in
// tools/embed; this record only refers to it and owns nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace lyrvan::config {

// One row of the file table.
struct EmbeddedFile {
    std::string_view path;               // begins with "/", e.g. "/index.html"
    std::span<const std::uint8_t> stored;  // the file as one Brotli stream
    std::uint64_t decoded_size = 0;      // length of the decoded file
    std::uint64_t checksum = 0;          // content_checksum() of the decoded file
};

enum class HashKind { Script, Style };

// One content-security hash source: "'sha256-" + base64(digest) + "'" (53 chars).
struct ScriptHash {
    HashKind kind = HashKind::Script;
    std::string_view source;
};

// The hashes of one HTML page (its inline scripts).
struct PageHashes {
    std::string_view page;  // e.g. "/index.html"
    std::span<const ScriptHash> hashes;
};

// A static map with constant-time exact lookup: a keyed hash of the path picks
// a bucket, the bucket's displacement picks the slot, and one comparison of
// the slot's path with the asked one decides. Built by the generator.
struct PathIndex {
    std::uint64_t key = 0;
    std::span<const std::uint32_t> displacements;
};

// Slot of `path` in a table of `slots` entries under `index` (`slots` > 0 and
// at least one displacement). The generator uses the same function.
std::size_t path_slot(const PathIndex& index, std::string_view path, std::size_t slots);

// Checksum of decoded content that get() verifies, so that a damaged stream
// which still decodes is refused as well (not cryptographic).
std::uint64_t content_checksum(std::span<const std::uint8_t> bytes);

class AssetStore {
public:
    AssetStore() = default;  // an empty store: get() answers none for every path
    AssetStore(PathIndex file_index, std::span<const EmbeddedFile> files, std::span<const ScriptHash> global_hashes,
               PathIndex page_index, std::span<const PageHashes> pages)
        : file_index_(file_index), files_(files), global_(global_hashes), page_index_(page_index), pages_(pages) {}

    // Called by the framework once the application runs; it has nothing to do.
    void setup() const noexcept {}

    // The decoded bytes of the file at `path` (exact, case-sensitive, with the
    // leading "/"), as a new buffer; none when there is no such file or its
    // stream does not decode to the recorded content. Never partial bytes.
    // Safe to call from any thread.
    std::optional<std::vector<std::uint8_t>> get(std::string_view path) const;

    // Every row in table order: path and stored (still compressed) bytes.
    std::span<const EmbeddedFile> iter() const noexcept { return files_; }

    // The global script hashes followed by the page's own (none for a path
    // without an entry).
    std::vector<ScriptHash> csp_hashes(std::string_view page_path) const;

    std::span<const ScriptHash> global_hashes() const noexcept { return global_; }

    // The row of `path`, or nullptr.
    const EmbeddedFile* find(std::string_view path) const noexcept;

private:
    PathIndex file_index_;
    std::span<const EmbeddedFile> files_;
    std::span<const ScriptHash> global_;
    PathIndex page_index_;
    std::span<const PageHashes> pages_;
};

// Provided by a store library that lyrvan_embed_frontend() generates (the
// program links `lyrvan_frontend`, built from the Vite output). A library made
// with a FUNCTION option defines that name instead.
AssetStore embedded_asset_store();

// Content type for a served path, by its extension ("text/html", ...);
// "application/octet-stream" when unknown.
std::string_view content_type_for(std::string_view path);

}  // namespace lyrvan::config
