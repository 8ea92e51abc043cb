/*
 * Brings colours from text or from numeric channels to one form, lower-case "#rrggbb", which the
 * style rule then takes in verbatim.
 */
#include "window_background.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace lyrvan::fw {

namespace {
bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
}  // namespace

std::optional<std::string> parse_background(std::string_view text) {
    // Only one newline goes: "#A1B2C3\r\n" keeps its carriage return, is eight characters long and
    // is refused.
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    std::string out = "#";
    for (char c : text.substr(1)) {
        if (!is_hex(c)) return std::nullopt;
        out += static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
    }
    return out;
}

std::string background_hex(double red, double green, double blue) {
    auto byte = [](double v) {
        // NaN would pass through clamp unchanged; infinity also becomes 0, not 1.
        if (!std::isfinite(v)) v = 0;
        // 0.5 gives 127.5, rounded to 128, "80".
        return static_cast<unsigned>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
    };
    // Seven characters and the terminator; the clamp holds each channel to two digits.
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", byte(red), byte(green), byte(blue));
    return buf;
}

std::string background_css(const std::string& hex) { return "window { background-color: " + hex + "; }"; }

}  // namespace lyrvan::fw
