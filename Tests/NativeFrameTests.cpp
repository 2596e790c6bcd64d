// Chromium window arguments and integer bounds of a target rectangle, and refusing unrepresentable ones.
#include "NativeFrame.h"

#include <gtest/gtest.h>

#include <limits>

using lumaro::NativeFrame;
using lumaro::Rect;

// chromium() gives origin and size, while bounds() gives the left, top, right and bottom edges.
TEST(NativeFrame, ArgumentsAndBounds) {
    struct Case {
        const char* name;
        Rect area;
        std::vector<std::string> chromium;
        std::array<int, 4> bounds;
    };
    // Edges are added first and truncated afterwards. With top 37.9 and height 50.2 the bottom is
    // 88.1, hence 88, whereas the truncated parts would give 37 + 50 = 87. Negative sizes are
    // normalised: x 100 with width -40 starts at 60. In the last row the right edge 2147483647.9
    // still truncates to the largest int.
    const Case cases[] = {
        {"plain",
         {24, 37, 1416, 851},
         {"--window-position=24,37", "--window-size=1416,851"},
         {24, 37, 1440, 888}},
        {"left of the first screen",
         {-1428, 37, 1416, 851},
         {"--window-position=-1428,37", "--window-size=1416,851"},
         {-1428, 37, -12, 888}},
        {"fractions truncate toward zero",
         {-0.5, 37.9, 100.7, 50.2},
         {"--window-position=0,37", "--window-size=100,50"},
         {0, 37, 100, 88}},
        {"negative fractions truncate up",
         {-10.7, -3.2, 5.5, 1},
         {"--window-position=-10,-3", "--window-size=5,1"},
         {-10, -3, -5, -2}},
        {"negative size is the same rectangle",
         {100, 50, -40, -20},
         {"--window-position=60,30", "--window-size=40,20"},
         {60, 30, 100, 50}},
        {"largest int edges",
         {2147483647.9 - 10, -2147483648.9, 10, 1},
         {"--window-position=2147483637,-2147483648", "--window-size=10,1"},
         {2147483637, -2147483648, 2147483647, -2147483647}},
    };
    for (const auto& c : cases) {
        const auto frame = NativeFrame::make(c.area);
        // Stops here on an empty result, because the next lines dereference it.
        ASSERT_TRUE(frame) << c.name;
        EXPECT_EQ(frame->chromium(), c.chromium) << c.name;
        EXPECT_EQ(frame->bounds(), c.bounds) << c.name;
    }
}

TEST(NativeFrame, RefusesValuesOutsideInt) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        Rect area;
    };
    // Finite values are refused as soon as one edge leaves int: 2147483640 + 8 is 2147483648, one
    // past the maximum, although origin and width each fit. Converting such a double to int would
    // be undefined behaviour.
    const Case cases[] = {
        {"NaN origin", {nan, 0, 10, 10}},
        {"NaN size", {0, 0, 10, nan}},
        {"infinite width", {0, 0, inf, 10}},
        {"minus infinite origin", {0, -inf, 10, 10}},
        {"right edge past int", {2147483640, 0, 8, 10}},
        {"left edge below int", {-2147483649.0, 0, 10, 10}},
        {"huge height", {0, 0, 10, 1e300}},
        {"huge negative size", {0, 0, -1e20, 10}},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(NativeFrame::make(c.area)) << c.name;
}
