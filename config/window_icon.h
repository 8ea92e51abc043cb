// The image the program gives its windows: 32 x 32 RGBA, rows from the top.
// The pixels come from assets/icons/32x32.png, decoded when the program is built.
#pragma once

#include <cstdint>
#include <span>

namespace lyrvan::config {

struct IconImage {
    std::span<const std::uint8_t> rgba;  // width * height * 4 bytes
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

extern const IconImage DEFAULT_WINDOW_ICON;

}  // namespace lyrvan::config
