/*
 * Looks up embedded files and page hashes by path and unpacks a file on request. Both tables are
 * read the same way: path_slot() names the one row that could hold the path, and comparing the
 * stored path decides. get() builds on find() and hands out a fresh buffer, while the tables
 * themselves are only read, so calls share no changing state.
 */
#include "asset_store.h"

#include <brotli/decode.h>

#include <memory>

namespace lyrvan::config {

const EmbeddedFile* AssetStore::find(std::string_view path) const noexcept {
    // path_slot() divides by both sizes, so an empty table has to be answered before it is called.
    if (files_.empty() || file_index_.displacements.empty()) return nullptr;
    const EmbeddedFile& row = files_[path_slot(file_index_, path, files_.size())];
    return row.path == path ? &row : nullptr;
}

namespace {

struct DecoderDeleter {
    void operator()(BrotliDecoderState* s) const { BrotliDecoderDestroyInstance(s); }
};

}  // namespace

std::optional<std::vector<std::uint8_t>> AssetStore::get(std::string_view path) const {
    const EmbeddedFile* row = find(path);
    // Even an empty file needs at least one byte as a Brotli stream, so a row without stored bytes
    // cannot be decoded.
    if (!row || row->stored.empty()) return std::nullopt;
    // The decoded length is known from the build, so the stream is decoded in
    // one pass straight into a buffer of exactly that size (no work buffers,
    // no growing). A stream that wants more room, ends early, carries bytes
    // after its end or decodes to other content is refused.
    std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!decoder) return std::nullopt;
    std::vector<std::uint8_t> out(row->decoded_size);
    std::uint8_t empty = 0;
    std::size_t in_left = row->stored.size();
    const std::uint8_t* in = row->stored.data();
    std::size_t out_left = out.size();
    // data() of an empty vector may be null, so a file of length 0 gives the decoder the address
    // of a local byte; with `out_left` at 0 nothing is written there.
    std::uint8_t* next = out.empty() ? &empty : out.data();
    if (BrotliDecoderDecompressStream(decoder.get(), &in_left, &in, &out_left, &next, nullptr) !=
            BROTLI_DECODER_RESULT_SUCCESS ||
        in_left != 0 || out_left != 0 || content_checksum(out) != row->checksum)
        return std::nullopt;
    return out;
}

std::vector<ScriptHash> AssetStore::csp_hashes(std::string_view page_path) const {
    std::vector<ScriptHash> out(global_.begin(), global_.end());
    if (!pages_.empty() && !page_index_.displacements.empty()) {
        const PageHashes& row = pages_[path_slot(page_index_, page_path, pages_.size())];
        // An unknown page still lands on some row; without this comparison it would receive
        // another page's hashes.
        if (row.page == page_path) out.insert(out.end(), row.hashes.begin(), row.hashes.end());
    }
    return out;
}

std::string_view content_type_for(std::string_view path) {
    struct Entry {
        std::string_view ext, type;
    };
    static constexpr Entry kTypes[] = {
        {".html", "text/html"},        {".js", "text/javascript"},   {".mjs", "text/javascript"},
        {".css", "text/css"},          {".json", "application/json"}, {".map", "application/json"},
        {".wasm", "application/wasm"}, {".svg", "image/svg+xml"},     {".png", "image/png"},
        {".jpg", "image/jpeg"},        {".jpeg", "image/jpeg"},       {".gif", "image/gif"},
        {".webp", "image/webp"},       {".avif", "image/avif"},       {".ico", "image/x-icon"},
        {".woff", "font/woff"},        {".woff2", "font/woff2"},      {".ttf", "font/ttf"},
        {".otf", "font/otf"},          {".txt", "text/plain"},        {".xml", "application/xml"},
        {".pdf", "application/pdf"},   {".mp3", "audio/mpeg"},        {".wav", "audio/wav"},
        {".ogg", "audio/ogg"},         {".mp4", "video/mp4"},         {".webm", "video/webm"},
    };
    auto slash = path.rfind('/');
    auto dot = path.rfind('.');
    // A dot counts only after the last slash: in "/v1.2/readme" the dot is at 3 and the slash at
    // 5, so the path has no extension.
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
        std::string_view ext = path.substr(dot);
        // The comparison is exact, so ".PNG" falls through to the default type.
        for (const Entry& e : kTypes)
            if (e.ext == ext) return e.type;
    }
    return "application/octet-stream";
}

}  // namespace lyrvan::config
