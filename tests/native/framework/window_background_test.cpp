/*
 * Pins down which texts count as a window background colour, and how colour channels and the CSS
 * rule are written.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "framework/window_background.h"

using namespace lyrvan::fw;

TEST(WindowBackground, KeepsOnlyASixDigitColour) {
    // A null second entry means the text must be refused; one trailing newline is tolerated, two
    // are not.
    const std::pair<const char*, const char*> cases[] = {
        {"#08080d", "#08080d"}, {"#F2F3F7\n", "#f2f3f7"}, {"#eadfcc", "#eadfcc"},
        {"08080d", nullptr},    {"#08080", nullptr},      {"#08080dd", nullptr},
        {"#0808 d", nullptr},   {"#zz0000", nullptr},     {"", nullptr},
        {"red", nullptr},       {"#08080d\n\n", nullptr}, {"#08080d; } * { x", nullptr},
    };
    for (auto [text, want] : cases) {
        auto got = parse_background(text);
        if (want) EXPECT_EQ(got.value_or("none"), want) << text;
        else EXPECT_FALSE(got) << text;
    }
}

TEST(WindowBackground, WritesTheReportedColourAsHex) {
    EXPECT_EQ(background_hex(8 / 255.0, 8 / 255.0, 13 / 255.0), "#08080d");
    // 0.5 * 255 is 127.5, which must round up to 128, hex 80.
    EXPECT_EQ(background_hex(1, 0.5, 0), "#ff8000");
    // Channels outside 0 to 1 are clamped, and NaN gives 0.
    EXPECT_EQ(background_hex(-1, 2, NAN), "#00ff00");
    EXPECT_EQ(background_css("#08080d"), "window { background-color: #08080d; }");
}
