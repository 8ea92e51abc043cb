/*
 * Hashes a complete byte sequence and renders bytes as hexadecimal. digest_with keeps the
 * eight-word state, feeds the whole 64-byte blocks straight from the input to a compression
 * function, then pads the remainder in a local buffer. That function is passed in as a pointer, so
 * one padding path serves both the automatic choice and a named variant. The automatic choice goes
 * through sha256_compress, which consults one process-wide atomic flag and fills it by a CPUID
 * probe when it is still unset.
 */
#include "commands/sha256.h"
#include "commands/sha256_rounds.h"

#include <atomic>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace lyrvan {
namespace {

// 255: not probed yet; 1: SHA extensions usable; 0: not usable.
std::atomic<std::uint8_t> g_sha_ext_flag{255};

constexpr std::uint32_t kInitial[8] = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

// Needs n from 1 to 31: with 0 the left shift would be by 32, which is undefined for a 32-bit
// value.
inline std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// memcpy reads the word without requiring alignment, and the swap turns big-endian message bytes
// into a little-endian host's integer: bytes 01 02 03 04 give 0x01020304.
inline std::uint32_t load_be32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return __builtin_bswap32(v);
}

inline void store_be32(std::uint8_t* p, std::uint32_t v) {
    v = __builtin_bswap32(v);
    std::memcpy(p, &v, 4);
}

using CompressFn = void (*)(std::uint32_t*, const std::uint8_t*, std::size_t);

Sha256Digest digest_with(std::span<const std::uint8_t> data, CompressFn compress) {
    std::uint32_t state[8];
    std::memcpy(state, kInitial, sizeof state);
    // With 150 bytes, whole is 2 and fill is 22: 128 bytes are compressed in place and 22 are
    // copied into the padding block. Empty input skips both steps, so its data pointer is not
    // read.
    const std::size_t whole = data.size() / 64;
    if (whole > 0) compress(state, data.data(), whole);
    const std::size_t fill = data.size() % 64;

    std::uint8_t block[64] = {};
    if (fill > 0) std::memcpy(block, data.data() + whole * 64, fill);
    block[fill] = 0x80;
    const std::uint64_t bits = static_cast<std::uint64_t>(whole) * 512 + static_cast<std::uint64_t>(fill) * 8;
    // The length takes bytes 56 to 63, so the 0x80 marker must lie before them. With fill 55 it
    // sits at 55 and one block suffices; with fill 56 this block goes out without a length and a
    // zeroed one follows.
    if (fill >= 56) {
        compress(state, block, 1);
        std::memset(block, 0, sizeof block);
    }
    store_be32(block + 56, static_cast<std::uint32_t>(bits >> 32));
    store_be32(block + 60, static_cast<std::uint32_t>(bits));
    compress(state, block, 1);

    Sha256Digest out;
    for (int i = 0; i < 8; ++i) store_be32(out.data() + 4 * i, state[i]);
    return out;
}

}  // namespace

#define LYRVAN_S0(x) (rotr(x, 2) ^ rotr(x, 13) ^ rotr(x, 22))
#define LYRVAN_S1(x) (rotr(x, 6) ^ rotr(x, 11) ^ rotr(x, 25))
#define LYRVAN_s0(x) (rotr(x, 7) ^ rotr(x, 18) ^ ((x) >> 3))
#define LYRVAN_s1(x) (rotr(x, 17) ^ rotr(x, 19) ^ ((x) >> 10))

// One round; the caller rotates the roles of the eight working variables
// instead of moving values between them. Maj is written as
// b ^ ((a ^ b) & (b ^ c)); a ^ b of this round is b ^ c of the next. From
// round 16 on, the round's message word is expanded in place just before use,
// which gives the processor independent work beside the round's long chain.
#define LYRVAN_ROUND(a, b, c, d, e, f, g, h, i)                              \
    do {                                                                      \
        if ((i) >= 16) LYRVAN_EXPAND(i);                                      \
        std::uint32_t t1 = h + LYRVAN_S1(e) + (g ^ (e & (f ^ g))) + detail::kSha256Rounds[i] + w[(i) & 15]; \
        std::uint32_t ab = a ^ b;                                             \
        std::uint32_t t2 = LYRVAN_S0(a) + (b ^ (ab & bc));                    \
        bc = ab;                                                              \
        d += t1;                                                              \
        h = t1 + t2;                                                          \
    } while (0)

// The slot still holds the word from sixteen rounds earlier, which is why += completes the sum.
// For round 16, w[0] gains terms from w[14], w[9] and w[1].
#define LYRVAN_EXPAND(i)                                                                    \
    (w[(i) & 15] += LYRVAN_s1(w[((i) - 2) & 15]) + w[((i) - 7) & 15] + LYRVAN_s0(w[((i) - 15) & 15]))

// Each line shifts the variable names by one place; after eight rounds every name is back in its
// starting role, so these groups can be chained.
#define LYRVAN_EIGHT(i)                                   \
    LYRVAN_ROUND(a, b, c, d, e, f, g, h, (i) + 0);        \
    LYRVAN_ROUND(h, a, b, c, d, e, f, g, (i) + 1);        \
    LYRVAN_ROUND(g, h, a, b, c, d, e, f, (i) + 2);        \
    LYRVAN_ROUND(f, g, h, a, b, c, d, e, (i) + 3);        \
    LYRVAN_ROUND(e, f, g, h, a, b, c, d, (i) + 4);        \
    LYRVAN_ROUND(d, e, f, g, h, a, b, c, (i) + 5);        \
    LYRVAN_ROUND(c, d, e, f, g, h, a, b, (i) + 6);        \
    LYRVAN_ROUND(b, c, d, e, f, g, h, a, (i) + 7)

void sha256_compress_portable(std::uint32_t state[8], const std::uint8_t* blocks, std::size_t count) {
    std::uint32_t s0 = state[0], s1 = state[1], s2 = state[2], s3 = state[3];
    std::uint32_t s4 = state[4], s5 = state[5], s6 = state[6], s7 = state[7];
    for (; count > 0; --count, blocks += 64) {
        std::uint32_t w[16];
        for (int i = 0; i < 16; ++i) w[i] = load_be32(blocks + 4 * i);
        std::uint32_t a = s0, b = s1, c = s2, d = s3, e = s4, f = s5, g = s6, h = s7;
        // Seeds the value that the first round expects from a predecessor; later rounds update bc
        // themselves.
        std::uint32_t bc = b ^ c;
        LYRVAN_EIGHT(0);
        LYRVAN_EIGHT(8);
        LYRVAN_EIGHT(16);
        LYRVAN_EIGHT(24);
        LYRVAN_EIGHT(32);
        LYRVAN_EIGHT(40);
        LYRVAN_EIGHT(48);
        LYRVAN_EIGHT(56);
        // Adding the block's incoming state is part of the compression; the sums are the input to
        // the next block.
        s0 += a; s1 += b; s2 += c; s3 += d; s4 += e; s5 += f; s6 += g; s7 += h;
    }
    state[0] = s0; state[1] = s1; state[2] = s2; state[3] = s3;
    state[4] = s4; state[5] = s5; state[6] = s6; state[7] = s7;
}

// Each call probes again and overwrites the flag, including a value set by sha256_force_variant.
bool cpu_has_sha_ext() {
    bool usable = false;
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax, ebx, ecx, edx;
    if (__get_cpuid_count(1, 0, &eax, &ebx, &ecx, &edx)) {
        const bool sse2 = edx & (1u << 26), ssse3 = ecx & (1u << 9), sse41 = ecx & (1u << 19);
        unsigned ebx7 = 0;
        if (__get_cpuid_count(7, 0, &eax, &ebx7, &ecx, &edx)) {
            usable = sse2 && ssse3 && sse41 && (ebx7 & (1u << 29));
        }
    }
#endif
    g_sha_ext_flag.store(usable ? 1 : 0, std::memory_order_relaxed);
    return usable;
}

void sha256_compress(std::uint32_t state[8], const std::uint8_t* blocks, std::size_t count) {
    std::uint8_t flag = g_sha_ext_flag.load(std::memory_order_relaxed);
    // Threads that arrive here together may each probe, but they store the same answer, and no
    // other data depends on the flag, so relaxed ordering is enough.
    if (flag == 255) flag = cpu_has_sha_ext() ? 1 : 0;
    if (flag == 1) {
        sha256_compress_ext(state, blocks, count);
    } else {
        sha256_compress_portable(state, blocks, count);
    }
}

Sha256Digest sha256(std::span<const std::uint8_t> data) { return digest_with(data, sha256_compress); }

// Bypasses the flag, so on x86-64 a caller asking for ext must have checked the processor first.
Sha256Digest sha256(std::span<const std::uint8_t> data, Sha256Variant variant) {
    return digest_with(data, variant == Sha256Variant::ext ? sha256_compress_ext : sha256_compress_portable);
}

std::string hex_encode(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(bytes.size() * 2, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 0x0f];
    }
    return out;
}

// The enum values 0 and 1 match the flag's own encoding, so sha256_compress finds it set and does
// not probe.
void sha256_force_variant(Sha256Variant variant) {
    g_sha_ext_flag.store(static_cast<std::uint8_t>(variant), std::memory_order_relaxed);
}

}  // namespace lyrvan
