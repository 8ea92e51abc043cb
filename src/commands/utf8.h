// UTF-8 checks and conversions the commands need at their edges.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lyrvan {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// Decodes bytes as UTF-8, putting one U+FFFD in place of each maximal
// subpart of an ill-formed sequence (the Unicode "best practice" that
// browsers and most decoders follow).
std::string utf8_lossy(std::string_view bytes);

// Number of UTF-16 code units the text needs; each ill-formed subpart counts
// as the one U+FFFD it would decode to.
std::size_t utf16_units(std::string_view bytes);

}  // namespace lyrvan
