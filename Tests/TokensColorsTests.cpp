// The palette's 8-bit values, as the probe page's CSS colours are made from them.
#include "Theme/TokensColors.h"

#include <gtest/gtest.h>

using lumaro::SrgbColor;
using lumaro::TokensColors;

// Compares each colour with its bytes written out in hexadecimal, so a change to the palette has
// to be made here too. All of them must be fully opaque.
TEST(TokensColors, EightBitValuesAndOpacity) {
    struct Case {
        const char* name;
        SrgbColor color;
        std::array<int, 3> rgb;
    };
    const Case cases[] = {
        {"ground", TokensColors::ground, {0xf4, 0xf6, 0xf5}},
        {"surface", TokensColors::surface, {0xff, 0xff, 0xff}},
        {"ink", TokensColors::ink, {0x15, 0x20, 0x1e}},
        {"inkMuted", TokensColors::inkMuted, {0x4a, 0x57, 0x54}},
        {"accent", TokensColors::accent, {0x0e, 0x6b, 0x66}},
        {"danger", TokensColors::danger, {0x9b, 0x2c, 0x2c}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.color.eightBitRGB(), c.rgb) << c.name;
        EXPECT_EQ(c.color.opacity, 1.0) << c.name;
    }
}

// Pins the conversion to rounding to the nearest value with clamping at both ends. 0.9647 * 255 is
// 245.9985, so truncation would give 245 where 246 is expected. The tiny offsets around 0.5 / 255
// keep the cases clear of floating-point error at the exact half. NaN must give 0.
TEST(TokensColors, EightBitRounding) {
    struct Case {
        const char* name;
        double component;
        int value;
    };
    const Case cases[] = {
        {"zero", 0, 0},
        {"one", 1, 255},
        {"just below a half rounds down", 0.5 / 255 - 1e-9, 0},
        {"a half rounds up", 0.5 / 255 + 1e-12, 1},
        {"0.9647 rounds up, not down", 0.9647, 246},
        {"below zero held", -0.2, 0},
        {"above one held", 1.7, 255},
        {"NaN held", std::nan(""), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SrgbColor::eightBit(c.component), c.value) << c.name;
}
