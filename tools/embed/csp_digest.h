// Text forms of digests for the content-security hashes and the manifest,
// computed when the program is built. The digest itself is the program's own
// SHA-256 (commands/sha256.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace lyrvan::embed {

// Standard base64 (RFC 4648 alphabet, "=" padding).
std::string base64(std::span<const std::uint8_t> data);

// "'sha256-" + base64(sha256(data)) + "'"
std::string csp_hash_source(std::span<const std::uint8_t> data);

}  // namespace lyrvan::embed
