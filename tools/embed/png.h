// PNG reading and writing for the window icon: 8-bit RGBA out, any
// non-interlaced colour type of bit depth 1 to 16 in.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace lyrvan::embed {

struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;  // rows from the top, 4 bytes per pixel
};

// Empty `error` on success.
RgbaImage decode_png(std::span<const std::uint8_t> file, std::string& error);
std::vector<std::uint8_t> encode_png(const RgbaImage& image);

}  // namespace lyrvan::embed
