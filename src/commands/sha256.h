// SHA-256 (FIPS 180-4) over a whole byte sequence in one pass. The compression
// function has a portable variant and one on the x86-64 SHA extensions, chosen
// once per process by a CPUID probe.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace lyrvan {

using Sha256Digest = std::array<std::uint8_t, 32>;

enum class Sha256Variant : std::uint8_t { portable = 0, ext = 1 };

// Compresses `count` consecutive 64-byte blocks into `state`, through the
// variant the processor-support flag selects (probing on first use).
void sha256_compress(std::uint32_t state[8], const std::uint8_t* blocks, std::size_t count);
void sha256_compress_portable(std::uint32_t state[8], const std::uint8_t* blocks, std::size_t count);
// Only valid where cpu_has_sha_ext() is true.
void sha256_compress_ext(std::uint32_t state[8], const std::uint8_t* blocks, std::size_t count);

// CPUID leaf 7 EBX.SHA, leaf 1 EDX.SSE2, ECX.SSSE3, ECX.SSE4.1; stores the
// answer in the processor-support flag.
bool cpu_has_sha_ext();

Sha256Digest sha256(std::span<const std::uint8_t> data);
Sha256Digest sha256(std::span<const std::uint8_t> data, Sha256Variant variant);
inline Sha256Digest sha256(std::string_view text) {
    return sha256(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Lower-case hexadecimal, two digits a byte, high half first.
std::string hex_encode(std::span<const std::uint8_t> bytes);

// Test seam: pins the variant sha256_compress uses for the rest of the
// process (or until called again), as if the probe had answered so.
void sha256_force_variant(Sha256Variant variant);

}  // namespace lyrvan
