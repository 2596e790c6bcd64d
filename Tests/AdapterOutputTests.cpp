// The bounds a window adapter prints: four integers, or no rectangle at all.
#include "AdapterOutput.h"

#include <gtest/gtest.h>

namespace lumaro {
namespace {

// Feeds AdapterOutput::bounds a table of printed texts and compares each result with the expected
// rectangle, or with nullopt where the text must be refused. The four integers are left, top,
// right and bottom edges, while Rect holds an origin with a width and a height. Pieces between
// commas that are not integers are dropped before counting, so "100.5,200,900,700" leaves three
// integers and gives no rectangle.
TEST(AdapterOutput, Bounds) {
    struct Row {
        const char* name;
        std::string text;
        std::optional<Rect> bounds;
    };
    // The edges 100, 200, 900, 700 give this rectangle: width 900 - 100 = 800 and height 700 - 200
    // = 500.
    const Rect window{100, 200, 800, 500};
    const Row rows[] = {
        {"four integers and a line feed", "100, 200, 900, 700\n", window},
        {"no spaces", "100,200,900,700", window},
        {"signs", "+100,200,+900,700", window},
        {"negative edges left of the first screen", "-1428,37,-12,888", Rect{-1428, 37, 1416, 851}},
        {"empty pieces and garbage are skipped", ",,100,,abc,200, 900 ,x,700,,", window},
        {"invalid UTF-8 is just another piece", "\xff\xfe,100,200,900,700", window},
        {"whitespace of every kind around pieces", "\t100\r\n,\v200\f, 900,700 \n\n", window},
        {"zero width", "100,200,100,700", std::nullopt},
        {"upside down", "100,700,900,200", std::nullopt},
        {"three integers", "100,200,900", std::nullopt},
        {"five integers", "100,200,900,700,1", std::nullopt},
        {"decimal fractions are not integers", "100.5,200,900,700", std::nullopt},
        {"two signs", "--100,200,900,700,1", std::nullopt},
        {"a bare sign is not an integer", "-,100,200,900,700", window},
        {"spaces inside a number", "1 00,200,900,700", std::nullopt},
        {"an integer beyond 64 bits refuses the output", "100,200,900,700,99999999999999999999",
         std::nullopt},
        {"64-bit extremes", "-9223372036854775808,0,9223372036854775807,1",
         Rect{-9223372036854775808.0, 0, 18446744073709551615.0, 1}},
        {"nothing printed", "", std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(AdapterOutput::bounds(row.text), row.bounds) << row.name;
}

} // namespace
} // namespace lumaro
