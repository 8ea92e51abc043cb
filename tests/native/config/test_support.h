// Helpers of the context tests: files, manifests, and reference digests from
// OpenSSL, independent of the generator's own SHA-256 and base64.
#pragma once

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "config/asset_store.h"

namespace lyrvan::test {

// Loads test inputs from disk and computes reference SHA-256 values with OpenSSL. A manifest
// passes from raw bytes to text to parsed JSON and then to rows, so the three readers build on one
// another. The hash helpers work on a pointer and a length, and the string and vector forms only
// forward to that one.
config::AssetStore fixture_store();
config::AssetStore empty_store();

inline std::vector<std::uint8_t> read_bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    // A file that cannot be opened gives an empty vector, not an error; read_manifest then throws
    // when it parses the empty text.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline std::string read_text(const std::filesystem::path& p) {
    auto b = read_bytes(p);
    return std::string(b.begin(), b.end());
}

struct ManifestRow {
    std::string path;
    std::size_t stored = 0;
    std::size_t decoded = 0;
    std::string sha256;
};

inline std::vector<ManifestRow> read_manifest(const std::filesystem::path& p) {
    std::vector<ManifestRow> rows;
    auto j = nlohmann::json::parse(read_text(p));
    for (const auto& f : j.at("files"))
        rows.push_back({f.at("path"), f.at("stored"), f.at("decoded"), f.at("sha256")});
    return rows;
}

inline std::string openssl_sha256_hex(const void* data, std::size_t n) {
    unsigned char d[SHA256_DIGEST_LENGTH];
    SHA256(static_cast<const unsigned char*>(data), n, d);
    static const char* k = "0123456789abcdef";
    std::string out;
    for (unsigned char c : d) {
        // High half first: 0xAF becomes "af".
        out += k[c >> 4];
        out += k[c & 15];
    }
    return out;
}

// "'sha256-" + base64(sha256(text)) + "'"
inline std::string openssl_csp_hash(const void* data, std::size_t n) {
    unsigned char d[SHA256_DIGEST_LENGTH];
    SHA256(static_cast<const unsigned char*>(data), n, d);
    unsigned char b64[64] = {};
    // 32 digest bytes encode to 44 characters. The returned length leaves out the terminating NUL,
    // which also fits in the 64-byte buffer.
    int len = EVP_EncodeBlock(b64, d, SHA256_DIGEST_LENGTH);
    return "'sha256-" + std::string(reinterpret_cast<char*>(b64), std::size_t(len)) + "'";
}
inline std::string openssl_csp_hash(const std::string& s) { return openssl_csp_hash(s.data(), s.size()); }
inline std::string openssl_csp_hash(const std::vector<std::uint8_t>& v) { return openssl_csp_hash(v.data(), v.size()); }

inline bool ends_with(std::string_view s, std::string_view suffix) {
    // The size test must come first: with a longer suffix the subtraction would wrap and substr
    // would throw.
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace lyrvan::test
