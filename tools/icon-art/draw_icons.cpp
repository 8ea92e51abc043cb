// Draws the program's icons: two white serif letters "LP" on a near-black
// square with softened corners and a small white dot near the top right.
//   lyrvan-draw-icons <folder>    writes 32x32.png, 128x128.png,
//                                 128x128@2x.png, icon.icns and icon.ico
// The shapes live on a 1000-unit square and are sampled for each size, so
// every size is the same drawing. Run it again after changing the art; the
// PNGs it writes are committed under assets/icons.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "png.h"

using lyrvan::embed::RgbaImage;

namespace {

struct Pt {
    double x, y;
};

bool in_polygon(const std::vector<Pt>& poly, double x, double y) {
    bool in = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        if ((poly[i].y > y) != (poly[j].y > y) &&
            x < (poly[j].x - poly[i].x) * (y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x)
            in = !in;
    }
    return in;
}

bool in_rect(double x, double y, double x0, double y0, double x1, double y1) {
    return x >= x0 && x < x1 && y >= y0 && y < y1;
}

bool in_half_ellipse(double x, double y, double cx, double cy, double rx, double ry) {
    if (x < cx) return false;
    double dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
}

// The near-black square: corners rounded with a radius of 1/16 of the side,
// which at 32 pixels softens the three outermost pixels of each corner.
bool in_square(double x, double y) {
    const double r = 62.5;
    if (x < 0 || y < 0 || x >= 1000 || y >= 1000) return false;
    double cx = x < r ? r : (x > 1000 - r ? 1000 - r : x);
    double cy = y < r ? r : (y > 1000 - r ? 1000 - r : y);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

// The letters, with bracketed serifs; the P's bowl is thick on the right and
// fine at top and bottom, as a serif face draws it.
bool in_letters(double x, double y) {
    x += 8;  // centre the pair (it spans 195..820)
    y += 10;
    // L
    if (in_rect(x, y, 250, 300, 340, 720)) return true;               // stem
    if (in_rect(x, y, 195, 300, 395, 332)) return true;               // head serif
    if (in_rect(x, y, 195, 688, 492, 720)) return true;               // foot
    static const std::vector<std::vector<Pt>> l_parts = {
        {{340, 332}, {378, 332}, {340, 370}},                          // head brackets
        {{250, 332}, {212, 332}, {250, 370}},
        {{250, 688}, {250, 650}, {212, 688}},                          // foot bracket
        {{455, 720}, {500, 720}, {500, 575}, {484, 575}},              // rising foot serif
    };
    for (const auto& p : l_parts)
        if (in_polygon(p, x, y)) return true;
    // P
    if (in_rect(x, y, 600, 300, 690, 720)) return true;               // stem
    if (in_rect(x, y, 545, 300, 700, 332)) return true;               // head serif, joins the bowl
    if (in_rect(x, y, 545, 688, 745, 720)) return true;               // foot serif
    static const std::vector<std::vector<Pt>> p_parts = {
        {{600, 332}, {562, 332}, {600, 370}},
        {{600, 688}, {600, 650}, {562, 688}},
        {{690, 688}, {690, 650}, {728, 688}},
    };
    for (const auto& p : p_parts)
        if (in_polygon(p, x, y)) return true;
    const bool outer = in_rect(x, y, 690, 300, 700, 540) || in_half_ellipse(x, y, 700, 420, 122, 120);
    const bool inner = in_rect(x, y, 690, 334, 700, 506) || in_half_ellipse(x, y, 700, 420, 52, 86);
    return outer && !inner;
}

// The dot: two pixels across at 32 pixels, on the pixel grid.
bool in_dot(double x, double y) {
    const double cx = 812.5, cy = 187.5, r = 31.25;
    return std::abs(x - cx) <= r && std::abs(y - cy) <= r &&
           ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r * 1.9);  // a rounded square
}

RgbaImage draw(std::uint32_t size) {
    RgbaImage img;
    img.width = img.height = size;
    img.rgba.resize(std::size_t(size) * size * 4);
    const int samples = size <= 64 ? 16 : 6;
    const double unit = 1000.0 / size;
    for (std::uint32_t py = 0; py < size; ++py)
        for (std::uint32_t px = 0; px < size; ++px) {
            int square = 0, white = 0;
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx) {
                    double x = (px + (sx + 0.5) / samples) * unit, y = (py + (sy + 0.5) / samples) * unit;
                    if (!in_square(x, y)) continue;
                    ++square;
                    if (in_letters(x, y) || in_dot(x, y)) ++white;
                }
            const double n = double(samples) * samples;
            std::uint8_t* p = &img.rgba[(std::size_t(py) * size + px) * 4];
            if (square == 0) {
                p[0] = p[1] = p[2] = p[3] = 0;
                continue;
            }
            const double w = double(white) / square;  // white share of the covered part
            p[0] = std::uint8_t(std::lround(35 + (255 - 35) * w));
            p[1] = std::uint8_t(std::lround(31 + (255 - 31) * w));
            p[2] = std::uint8_t(std::lround(32 + (255 - 32) * w));
            p[3] = std::uint8_t(std::lround(255 * square / n));
        }
    return img;
}

void put_be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(std::uint8_t(v >> s));
}
void put_le(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

void write(const std::filesystem::path& p, const std::vector<std::uint8_t>& data) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", p.c_str());
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: lyrvan-draw-icons <folder>\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    auto png = [](std::uint32_t size) { return lyrvan::embed::encode_png(draw(size)); };

    write(dir / "32x32.png", png(32));
    write(dir / "128x128.png", png(128));
    write(dir / "128x128@2x.png", png(256));

    // Apple icon container: PNG entries of 32 (16@2x), 64 (32@2x), 128, 256 and 512.
    std::vector<std::uint8_t> icns_body;
    for (auto [type, size] : {std::pair{"ic11", 32u}, {"ic12", 64u}, {"ic07", 128u}, {"ic08", 256u}, {"ic09", 512u}}) {
        auto data = png(size);
        icns_body.insert(icns_body.end(), type, type + 4);
        put_be32(icns_body, std::uint32_t(data.size() + 8));
        icns_body.insert(icns_body.end(), data.begin(), data.end());
    }
    std::vector<std::uint8_t> icns = {'i', 'c', 'n', 's'};
    put_be32(icns, std::uint32_t(icns_body.size() + 8));
    icns.insert(icns.end(), icns_body.begin(), icns_body.end());
    write(dir / "icon.icns", icns);

    // Windows icon container with PNG entries.
    const std::uint32_t sizes[] = {16, 24, 32, 48, 64, 256};
    std::vector<std::vector<std::uint8_t>> images;
    for (auto s : sizes) images.push_back(png(s));
    std::vector<std::uint8_t> ico;
    put_le(ico, 0, 2);
    put_le(ico, 1, 2);
    put_le(ico, std::uint32_t(images.size()), 2);
    std::uint32_t offset = 6 + 16 * std::uint32_t(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        ico.push_back(std::uint8_t(sizes[i] >= 256 ? 0 : sizes[i]));
        ico.push_back(std::uint8_t(sizes[i] >= 256 ? 0 : sizes[i]));
        ico.push_back(0);
        ico.push_back(0);
        put_le(ico, 1, 2);
        put_le(ico, 32, 2);
        put_le(ico, std::uint32_t(images[i].size()), 4);
        put_le(ico, offset, 4);
        offset += std::uint32_t(images[i].size());
    }
    for (auto& im : images) ico.insert(ico.end(), im.begin(), im.end());
    write(dir / "icon.ico", ico);
    return 0;
}
