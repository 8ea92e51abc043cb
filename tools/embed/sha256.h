// SHA-256 (FIPS 180-4) and base64 (RFC 4648) for the content-security hashes
// and the manifest, computed when the program is built.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace lyrvan::embed {

std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> data);
std::string base64(std::span<const std::uint8_t> data);
std::string hex(std::span<const std::uint8_t> data);

// "'sha256-" + base64(sha256(data)) + "'"
std::string csp_hash_source(std::span<const std::uint8_t> data);

}  // namespace lyrvan::embed
