// The lookup and checksum functions of the embedded store. The generator in
// tools/embed compiles this file too, so both sides agree by construction.
#include <cstring>

#include "asset_index.h"
#include "asset_store.h"

namespace lyrvan::config {
namespace {

// Each step can be undone modulo 2^64, since the multipliers are odd, so different inputs keep
// different outputs.
inline std::uint64_t fmix(std::uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ull;
    x ^= x >> 33;
    return x;
}

// `r` must lie between 1 and 63: with 0 the right shift would be by 64, which is undefined.
inline std::uint64_t rotl(std::uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }
inline std::uint64_t load64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;  // little-endian hosts only; the checksum is not a stored format
}

constexpr std::uint64_t kP1 = 0x9e3779b185ebca87ull;
constexpr std::uint64_t kP2 = 0xc2b2ae3d27d4eb4full;
constexpr std::uint64_t kP3 = 0x165667b19e3779f9ull;

inline std::uint64_t lane(std::uint64_t acc, std::uint64_t in) { return rotl(acc + in * kP2, 31) * kP1; }

}  // namespace

std::uint64_t path_hash(std::uint64_t key, std::string_view path) {
    std::uint64_t h = 0xcbf29ce484222325ull ^ fmix(key);
    for (unsigned char c : path) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    // Mixing in the length and finishing with fmix() spreads the hash over all 64 bits;
    // path_bucket() uses the upper half.
    return fmix(h ^ path.size());
}

// The added one makes displacement 0 shift the hash too. `slots` must not be 0.
std::size_t displaced_slot(std::uint64_t hash, std::uint32_t displacement, std::size_t slots) {
    return std::size_t(fmix(hash + (std::uint64_t(displacement) + 1) * kP1) % slots);
}

// A path outside the table also gets a slot, so the caller has to compare the path stored there.
std::size_t path_slot(const PathIndex& index, std::string_view path, std::size_t slots) {
    const std::uint64_t h = path_hash(index.key, path);
    return displaced_slot(h, index.displacements[path_bucket(h, index.displacements.size())], slots);
}

// Takes blocks of 32 bytes, then words of 8, then single bytes: 45 bytes are one block, one word
// and five bytes.
std::uint64_t content_checksum(std::span<const std::uint8_t> bytes) {
    const std::uint8_t* p = bytes.data();
    std::size_t n = bytes.size();
    std::uint64_t a = kP1 + kP2, b = kP2, c = 0, d = 0 - kP1;
    while (n >= 32) {
        a = lane(a, load64(p));
        b = lane(b, load64(p + 8));
        c = lane(c, load64(p + 16));
        d = lane(d, load64(p + 24));
        p += 32;
        n -= 32;
    }
    std::uint64_t h = rotl(a, 1) + rotl(b, 7) + rotl(c, 12) + rotl(d, 18) + bytes.size();
    while (n >= 8) {
        h = rotl(h ^ lane(0, load64(p)), 27) * kP1 + kP3;
        p += 8;
        n -= 8;
    }
    while (n > 0) {
        h = rotl(h ^ (std::uint64_t(*p) * kP3), 11) * kP1;
        ++p;
        --n;
    }
    return fmix(h);
}

}  // namespace lyrvan::config
