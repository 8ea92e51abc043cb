// The colour a window paints before its page has drawn anything: the page's
// own background as it last reported it (its "theme-color"), kept across
// starts, so the first frame is not the toolkit's light grey.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lyrvan::fw {

// "#rrggbb" (any case, a trailing newline allowed) as lower-case "#rrggbb"; nothing for anything else.
std::optional<std::string> parse_background(std::string_view text);

// Red, green and blue in 0..1 as "#rrggbb".
std::string background_hex(double red, double green, double blue);

// The window's style rule for a colour that parse_background accepted.
std::string background_css(const std::string& hex);

}  // namespace lyrvan::fw
