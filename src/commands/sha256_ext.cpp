// The compression function on the x86-64 SHA extensions. Compiled with the
// target attribute so the rest of the program keeps the baseline instruction
// set; only called once the CPUID probe has admitted it.
#include "commands/sha256.h"
#include "commands/sha256_rounds.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace lyrvan {

__attribute__((target("sha,sse4.1,ssse3,sse2")))
void sha256_compress_ext(std::uint32_t state[8], const std::uint8_t* blocks, std::size_t count) {
    // Byte order of each 32-bit message word: big-endian in the block.
    const __m128i bswap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);

    // The round instruction wants the state as ABEF and CDGH.
    __m128i tmp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));        // DCBA
    __m128i cdgh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));   // HGFE
    tmp = _mm_shuffle_epi32(tmp, 0xB1);                                              // CDAB
    cdgh = _mm_shuffle_epi32(cdgh, 0x1B);                                            // EFGH
    __m128i abef = _mm_alignr_epi8(tmp, cdgh, 8);                                    // ABEF
    cdgh = _mm_blend_epi16(cdgh, tmp, 0xF0);                                         // CDGH

    for (; count > 0; --count, blocks += 64) {
        const __m128i abef_in = abef, cdgh_in = cdgh;
        __m128i w[4];
        // Sixteen groups of four rounds; w[g & 3] holds the group's message
        // words, the two message instructions build the next ones in place.
#pragma GCC unroll 16
        for (int g = 0; g < 16; ++g) {
            if (g < 4) {
                w[g] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * g)), bswap);
            }
            __m128i msg = _mm_add_epi32(w[g & 3], _mm_load_si128(reinterpret_cast<const __m128i*>(detail::kSha256Rounds + 4 * g)));
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, msg);
            if (g >= 3 && g <= 14) {
                __m128i& next = w[(g + 1) & 3];
                next = _mm_add_epi32(next, _mm_alignr_epi8(w[g & 3], w[(g + 3) & 3], 4));
                next = _mm_sha256msg2_epu32(next, w[g & 3]);
            }
            msg = _mm_shuffle_epi32(msg, 0x0E);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, msg);
            if (g >= 1 && g <= 12) {
                w[(g + 3) & 3] = _mm_sha256msg1_epu32(w[(g + 3) & 3], w[g & 3]);
            }
        }
        abef = _mm_add_epi32(abef, abef_in);
        cdgh = _mm_add_epi32(cdgh, cdgh_in);
    }

    tmp = _mm_shuffle_epi32(abef, 0x1B);          // FEBA
    cdgh = _mm_shuffle_epi32(cdgh, 0xB1);         // DCHG
    abef = _mm_blend_epi16(tmp, cdgh, 0xF0);      // DCBA
    cdgh = _mm_alignr_epi8(cdgh, tmp, 8);         // HGFE
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), abef);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), cdgh);
}

}  // namespace lyrvan

#else

namespace lyrvan {
// No SHA extensions off x86-64; the probe never admits this variant.
void sha256_compress_ext(std::uint32_t state[8], const std::uint8_t* blocks, std::size_t count) {
    sha256_compress_portable(state, blocks, count);
}
}  // namespace lyrvan

#endif
