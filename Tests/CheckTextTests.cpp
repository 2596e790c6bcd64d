// Numbers, rectangles, sizes, optional rectangles and lists as the self-check lines print them.
#include "SelfTest/CheckText.h"

#include <gtest/gtest.h>

using lumaro::CheckText;
using lumaro::Rect;

namespace {

// Pins the exact text that CheckText gives for numbers and for the shapes and lists built from
// numbers. Each NumberCase row runs as a test of its own through the parameterised suite, and its
// name becomes the test's suffix, so names must be unique and free of spaces or punctuation.
// Rectangles, sizes, optionals and lists share one plain test.
struct NumberCase {
    const char* name;
    double value;
    const char* text;
};

class CheckNumbers : public testing::TestWithParam<NumberCase> {};

// A whole value still gets its fraction, so 246 gives 246.0, and no size switches to an exponent:
// 1e20 prints 21 digits before the point.
TEST_P(CheckNumbers, ShortestDecimalWithAFractionalDigit) {
    EXPECT_EQ(CheckText::number(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckNumbers,
                         testing::Values(NumberCase{"Whole", 246, "246.0"},
                                         NumberCase{"Half", 165.5, "165.5"}, NumberCase{"Zero", 0, "0.0"},
                                         NumberCase{"Negative", -98, "-98.0"},
                                         NumberCase{"Tenth", 0.1, "0.1"}, NumberCase{"Bar", 37.5, "37.5"},
                                         NumberCase{"NoExponent", 1e20, "100000000000000000000.0"},
                                         NumberCase{"SmallNoExponent", 0.00001, "0.00001"}),
                         [](const auto& info) { return std::string(info.param.name); });

// List entries stay whole, 2 and not 2.0, unlike the members of a rectangle.
TEST(CheckText, ShapesAndLists) {
    EXPECT_EQ(CheckText::rect({100, 246, 520, 588}), "(100.0, 246.0, 520.0, 588.0)");
    EXPECT_EQ(CheckText::size({332, 512.5}), "(332.0, 512.5)");
    EXPECT_EQ(CheckText::optionalRect(Rect{100, 246, 520, 588}), "Optional((100.0, 246.0, 520.0, 588.0))");
    EXPECT_EQ(CheckText::optionalRect(std::nullopt), "nil");
    EXPECT_EQ(CheckText::list({2, 0, 5}), "[2, 0, 5]");
    EXPECT_EQ(CheckText::list({}), "[]");
}

} // namespace
