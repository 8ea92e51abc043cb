#include <gtest/gtest.h>
#include <png.h>

#include "config/window_icon.h"

namespace lyrvan::test {
namespace {

const config::IconImage& icon = config::DEFAULT_WINDOW_ICON;

const std::uint8_t* px(int x, int y) { return &icon.rgba[(std::size_t(y) * 32 + x) * 4]; }

TEST(WindowIcon, PixelsAreThoseOfTheIconFile) {
    ASSERT_EQ(icon.width, 32u);
    ASSERT_EQ(icon.height, 32u);
    ASSERT_EQ(icon.rgba.size(), 4096u);
    // Decoded here with libpng, apart from the generator's own decoder.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, LYRVAN_ICON_PNG));
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    EXPECT_EQ(pixels, std::vector<std::uint8_t>(icon.rgba.begin(), icon.rgba.end()));
}

TEST(WindowIcon, NearBlackSquareWithSoftCornersLettersAndDot) {
    // Only the three outermost pixels at each corner let the background through.
    int translucent = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const int cx = x < 16 ? x : 31 - x, cy = y < 16 ? y : 31 - y;
            const bool corner = cx + cy <= 1;
            const std::uint8_t a = px(x, y)[3];
            if (corner) {
                EXPECT_GT(a, 0) << x << "," << y;
                EXPECT_LT(a, 255) << x << "," << y;
                ++translucent;
            } else {
                EXPECT_EQ(a, 255) << x << "," << y;
            }
        }
    EXPECT_EQ(translucent, 12);
    const std::uint8_t* bg = px(3, 3);
    EXPECT_EQ((std::array<int, 3>{bg[0], bg[1], bg[2]}), (std::array<int, 3>{35, 31, 32}));

    // White letters in the middle band, left and right of centre.
    auto white = [](int x, int y) { return px(x, y)[0] == 255 && px(x, y)[1] == 255 && px(x, y)[2] == 255; };
    int left = 0, right = 0;
    for (int y = 8; y < 24; ++y)
        for (int x = 4; x < 28; ++x) (x < 16 ? left : right) += white(x, y);
    EXPECT_GT(left, 20);
    EXPECT_GT(right, 20);
    // The dot: white pixels near the top right, apart from the letters.
    int dot = 0;
    for (int y = 2; y < 8; ++y)
        for (int x = 22; x < 30; ++x) dot += white(x, y);
    EXPECT_EQ(dot, 4);
    for (int x = 0; x < 32; ++x) EXPECT_FALSE(white(x, 0) || white(x, 31));
}

}  // namespace
}  // namespace lyrvan::test
