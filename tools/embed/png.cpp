/*
 * Turns PNG bytes into rows of RGBA pixels and back, with zlib doing the compression and the
 * checksums. Decoding first walks the chunks to gather header, palette, transparency and
 * compressed data, then validates the header, inflates all rows at once and rebuilds them from top
 * to bottom, because a row's filter may refer to the row above. Encoding goes the other way with
 * unfiltered rows in a single data chunk. Neither direction keeps state between calls.
 */
#include "png.h"

#include <zlib.h>

#include <cstring>

namespace lyrvan::embed {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v >> 24));
    out.push_back(std::uint8_t(v >> 16));
    out.push_back(std::uint8_t(v >> 8));
    out.push_back(std::uint8_t(v));
}

// Picks whichever neighbour is closest to a + b - c; ties go to a, then b, and that order must
// match the encoder's. With a=10, b=20, c=12 the estimate is 18, the distances are 8, 2 and 6, so
// b wins.
int paeth(int a, int b, int c) {
    int p = a + b - c, pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

}  // namespace

RgbaImage decode_png(std::span<const std::uint8_t> file, std::string& error) {
    RgbaImage img;
    error.clear();
    if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0) {
        error = "not a PNG file";
        return {};
    }
    std::uint32_t width = 0, height = 0;
    int depth = 0, color = -1, interlace = 0;
    std::vector<std::uint8_t> idat, palette, trns;
    bool ended = false;
    for (std::size_t pos = 8; pos + 12 <= file.size() && !ended;) {
        std::uint32_t len = be32(&file[pos]);
        // The loop condition guarantees at least 12 bytes from pos, so this subtraction cannot
        // wrap, and a huge len is caught before it is used as an offset.
        if (len > file.size() - pos - 12) {
            error = "truncated chunk";
            return {};
        }
        const std::uint8_t* type = &file[pos + 4];
        const std::uint8_t* data = &file[pos + 8];
        std::uint32_t crc = be32(&file[pos + 8 + len]);
        // The checksum covers the four type bytes and the data but not the length field, hence len
        // + 4.
        if (crc32(crc32(0, nullptr, 0), type, len + 4) != crc) {
            error = "bad chunk checksum";
            return {};
        }
        std::string name(reinterpret_cast<const char*>(type), 4);
        if (name == "IHDR" && len == 13) {
            width = be32(data);
            height = be32(data + 4);
            depth = data[8];
            color = data[9];
            interlace = data[12];
        } else if (name == "PLTE") {
            palette.assign(data, data + len);
        } else if (name == "tRNS") {
            trns.assign(data, data + len);
        } else if (name == "IDAT") {
            // Image data may be split over several chunks that form one zlib stream, so the pieces
            // are joined before inflating.
            idat.insert(idat.end(), data, data + len);
        } else if (name == "IEND") {
            ended = true;
        }
        pos += 12 + std::size_t(len);
    }
    // Indexed by colour type; 0 marks the numbers that are not valid types. The range test on
    // color must come before the lookup.
    static const int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
    if (!ended || width == 0 || height == 0 || width > 16384 || height > 16384 || color < 0 || color > 6 ||
        kChannels[color] == 0) {
        error = "unsupported or incomplete PNG header";
        return {};
    }
    if (interlace != 0) {
        error = "interlaced PNG is not supported";
        return {};
    }
    if (!(depth == 8 || depth == 16 || ((color == 0 || color == 3) && (depth == 1 || depth == 2 || depth == 4)))) {
        error = "unsupported bit depth";
        return {};
    }
    const int channels = kChannels[color];
    const std::size_t bits_per_pixel = std::size_t(channels) * depth;
    // Rows are padded to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2 bytes.
    const std::size_t stride = (std::size_t(width) * bits_per_pixel + 7) / 8;
    // Filters work on bytes, so for pixels smaller than a byte this rounds up to 1 and the left
    // neighbour is the previous byte.
    const std::size_t bpp = (bits_per_pixel + 7) / 8;
    std::vector<std::uint8_t> raw((stride + 1) * height);
    uLongf raw_len = raw.size();
    // raw_len goes in as the capacity and comes back as the bytes produced, so a stream that ends
    // early is rejected too.
    if (uncompress(raw.data(), &raw_len, idat.data(), idat.size()) != Z_OK || raw_len != raw.size()) {
        error = "damaged image data";
        return {};
    }
    // The row above the first one counts as zeros.
    std::vector<std::uint8_t> prev(stride, 0), cur(stride);
    img.width = width;
    img.height = height;
    img.rgba.resize(std::size_t(width) * height * 4);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* line = &raw[y * (stride + 1)];
        int filter = line[0];
        for (std::size_t i = 0; i < stride; ++i) {
            int a = i >= bpp ? cur[i - bpp] : 0, b = prev[i], c = i >= bpp ? prev[i - bpp] : 0, x = line[1 + i];
            switch (filter) {
                case 0: break;
                case 1: x += a; break;
                case 2: x += b; break;
                case 3: x += (a + b) / 2; break;
                case 4: x += paeth(a, b, c); break;
                default: error = "bad filter type"; return {};
            }
            // Filter sums wrap modulo 256: 200 + 100 is stored as 44.
            cur[i] = std::uint8_t(x);
        }
        for (std::uint32_t xpix = 0; xpix < width; ++xpix) {
            auto sample = [&](int ch) -> unsigned {
                std::size_t bit = (std::size_t(xpix) * channels + ch) * depth;
                if (depth == 16) return cur[bit / 8];  // high byte
                if (depth == 8) return cur[bit / 8];
                // Leftmost pixels sit in the high bits. At depth 2, pixel 1 starts at bit 2, so
                // the shift is 8 - 2 - 2 = 4.
                unsigned v = (cur[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
                return v;
            };
            std::uint8_t* px = &img.rgba[(std::size_t(y) * width + xpix) * 4];
            auto scale = [&](unsigned v) -> std::uint8_t {
                // Stretches small grey samples to the full range: at depth 2, a value of 2 becomes
                // 2 * 255 / 3 = 170. Palette indices must not pass through here.
                return depth >= 8 ? std::uint8_t(v) : std::uint8_t(v * 255 / ((1u << depth) - 1));
            };
            switch (color) {
                case 0: px[0] = px[1] = px[2] = scale(sample(0)); px[3] = 255; break;
                case 2: px[0] = sample(0); px[1] = sample(1); px[2] = sample(2); px[3] = 255; break;
                case 3: {
                    unsigned idx = sample(0);
                    if (idx * 3 + 2 >= palette.size()) {
                        error = "palette index out of range";
                        return {};
                    }
                    px[0] = palette[idx * 3];
                    px[1] = palette[idx * 3 + 1];
                    px[2] = palette[idx * 3 + 2];
                    // The transparency table may be shorter than the palette; entries beyond it
                    // are opaque.
                    px[3] = idx < trns.size() ? trns[idx] : 255;
                    break;
                }
                case 4: px[0] = px[1] = px[2] = sample(0); px[3] = sample(1); break;
                case 6: px[0] = sample(0); px[1] = sample(1); px[2] = sample(2); px[3] = sample(3); break;
            }
        }
        prev.swap(cur);
    }
    return img;
}

// Expects rgba to hold width * height * 4 bytes.
std::vector<std::uint8_t> encode_png(const RgbaImage& image) {
    const std::size_t stride = std::size_t(image.width) * 4;
    std::vector<std::uint8_t> raw;
    raw.reserve((stride + 1) * image.height);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        // Each row starts with its filter byte; 0 means the bytes are stored unchanged.
        raw.push_back(0);
        raw.insert(raw.end(), image.rgba.begin() + y * stride, image.rgba.begin() + (y + 1) * stride);
    }
    uLongf zlen = compressBound(raw.size());
    std::vector<std::uint8_t> z(zlen);
    compress2(z.data(), &zlen, raw.data(), raw.size(), 9);
    z.resize(zlen);

    std::vector<std::uint8_t> out(kSignature, kSignature + 8);
    auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
        put32(out, std::uint32_t(data.size()));
        // Marks the spot after the length, so the checksum starts at the type.
        std::size_t start = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), data.begin(), data.end());
        put32(out, std::uint32_t(crc32(crc32(0, nullptr, 0), &out[start], uInt(out.size() - start))));
    };
    std::vector<std::uint8_t> ihdr;
    put32(ihdr, image.width);
    put32(ihdr, image.height);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    chunk("IHDR", ihdr);
    chunk("IDAT", z);
    chunk("IEND", {});
    return out;
}

}  // namespace lyrvan::embed
