/*
 * Checks, repairs and measures byte strings as UTF-8. The three public functions walk the input
 * through next_scalar, which reports either a sequence length or how many bad bytes to step over,
 * so they agree on where an error begins and ends.
 */
#include "commands/utf8.h"

#include <cstdint>

namespace lyrvan {
namespace {

// Length of the well-formed sequence at `i`, or 0 with `bad` set to the
// length of the maximal ill-formed subpart there (at least 1).
std::size_t next_scalar(std::string_view s, std::size_t i, std::size_t& bad, char32_t& cp) {
    const auto at = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
    const std::uint8_t b0 = at(i);
    bad = 1;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t need;
    // Some lead bytes narrow the range of the second byte: E0 80 and F0 80 would be overlong, ED
    // A0 a surrogate, and F4 90 above U+10FFFF.
    std::uint8_t lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t k = 1; k <= need; ++k) {
        if (i + k >= s.size()) {
            bad = k;
            return 0;
        }
        const std::uint8_t b = at(i + k);
        const std::uint8_t l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
        if (b < l || b > h) {
            // The offending byte is left out of the bad length because it may start a new
            // sequence: E2 82 41 gives 2, and decoding resumes at 41.
            bad = k;
            return 0;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    return need + 1;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    std::size_t bad;
    char32_t cp;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = next_scalar(bytes, i, bad, cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t bad;
    char32_t cp;
    std::size_t run = 0;  // start of the pending well-formed run
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t n = next_scalar(bytes, i, bad, cp);
        if (n > 0) {
            i += n;
            continue;
        }
        // Copies the good bytes since the last error in one piece; run then moves past the bad
        // bytes.
        out.append(bytes.substr(run, i - run));
        out.append("\xEF\xBF\xBD");
        i += bad;
        run = i;
    }
    out.append(bytes.substr(run));
    return out;
}

std::size_t utf16_units(std::string_view bytes) {
    std::size_t units = 0, bad;
    char32_t cp;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = next_scalar(bytes, i, bad, cp);
        if (n == 0) {
            units += 1;
            i += bad;
        } else {
            // Code points from U+10000 up need a surrogate pair.
            units += cp >= 0x10000 ? 2 : 1;
            i += n;
        }
    }
    return units;
}

}  // namespace lyrvan
