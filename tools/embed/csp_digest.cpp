/*
 * Encodes bytes as base64 and wraps a SHA-256 digest as a quoted script source for a content
 * security policy.
 */
#include "csp_digest.h"

#include "commands/sha256.h"

namespace lyrvan::embed {

std::string base64(std::span<const std::uint8_t> data) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four characters per started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((data.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= data.size(); i += 3) {
        std::uint32_t v = std::uint32_t(data[i]) << 16 | std::uint32_t(data[i + 1]) << 8 | data[i + 2];
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One byte left gives two characters and "==", two bytes give three and "=". The single byte
    // 0x4D becomes "TQ==".
    if (std::size_t rest = data.size() - i) {
        std::uint32_t v = std::uint32_t(data[i]) << 16 | (rest == 2 ? std::uint32_t(data[i + 1]) << 8 : 0);
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string csp_hash_source(std::span<const std::uint8_t> data) {
    return "'sha256-" + base64(lyrvan::sha256(data)) + "'";
}

}  // namespace lyrvan::embed
