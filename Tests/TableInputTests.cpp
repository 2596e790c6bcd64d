// The table payload of the numbers operation: cell decoding and the acceptance checks.
#include "TableInput.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using lumaro::TableInput;
using Cell = TableInput::Cell;

namespace {

// Checks how a JSON table payload is decoded into text and number cells, and which payloads are
// accepted at all. The helpers build payloads at and just beyond the size limits, so that long
// texts and large grids need not be written out. One test compares decoded cells in order; the
// other runs a table of named payloads through the acceptance check.
std::string repeat(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

/// {"rows": ...} with `rows` rows of `columns` cells "x".
std::string grid(int rows, int columns) {
    // Starts as an explicit array so that zero rows would give [] and not null.
    nlohmann::json table = nlohmann::json::array();
    for (int r = 0; r < rows; ++r)
        table.push_back(nlohmann::json(std::vector<std::string>(static_cast<std::size_t>(columns), "x")));
    // The library reads a braced pair whose first item is a string as a key and its value, which
    // makes this an object.
    return nlohmann::json{{"rows", table}}.dump();
}

/// A one-cell table holding `text`.
std::string oneCell(const std::string& text) {
    // Serializing through the library escapes quotes and control characters. A tab in the text is
    // written as an escape, so the payload stays valid JSON and a refusal concerns the cell's
    // content, not the syntax.
    return nlohmann::json{{"rows", {{text}}}}.dump();
}

} // namespace

// The JSON type decides the kind of cell: 12 becomes a number while "12" stays text. The "title"
// key does not prevent decoding.
TEST(TableInput, DecodesCellsNumberFirst) {
    const auto table = TableInput::decode(R"({"rows":[["a",1.5,12,"12",-0,1e308,""]],"title":"ignored"})");
    ASSERT_TRUE(table);
    // The input -0 must compare equal to 0, and 1e308 still fits in a double.
    const std::vector<Cell> expected{Cell::text("a"), Cell::number(1.5),   Cell::number(12), Cell::text("12"),
                                     Cell::number(0), Cell::number(1e308), Cell::text("")};
    ASSERT_EQ(table->rows.size(), 1u);
    EXPECT_EQ(table->rows[0], expected);
}

TEST(TableInput, Accepts) {
    // Two scalars, one character; a joined emoji would carry Cf joiners and be refused.
    const std::string thumbs = "\U0001F44D\U0001F3FD";
    // The text is an owned string because many rows build it at run time; the name identifies the
    // row in a failure message.
    struct Case {
        const char* name;
        std::string text;
        bool accepted;
    };
    // Limits are tested from both sides: 30 rows by 8 columns passes, while 31 rows or 9 columns
    // fail. Text length counts visible characters, not bytes or scalars: 200 of the two-scalar
    // emoji are 400 scalars and 1600 bytes in UTF-8, yet they pass, and 201 fail. An equals sign
    // is refused only when it comes first, or first after spaces, so "x=1" passes and " =1" does
    // not. Unknown keys are tolerated, but 70 nested arrays inside one are refused.
    const Case cases[] = {
        {"text and number", R"({"rows": [["a", 1.5]]})", true},
        {"extra key", R"({"rows": [["a"]], "sheet": {"x": [true]}})", true},
        {"number and digit text", R"({"rows": [[12, "12"]]})", true},
        {"no rows", R"({"rows": []})", false},
        {"empty first row", R"({"rows": [[]]})", false},
        {"30 by 8", grid(30, 8), true},
        {"31 rows", grid(31, 8), false},
        {"9 columns", grid(1, 9), false},
        {"ragged shorter", R"({"rows": [["a", "b"], ["c"]]})", false},
        {"ragged longer", R"({"rows": [["a"], ["b", "c"]]})", false},
        {"cell true", R"({"rows": [[true]]})", false},
        {"cell null", R"({"rows": [["a", null]]})", false},
        {"cell object", R"({"rows": [[{}]]})", false},
        {"cell nested array", R"({"rows": [[["a"]]]})", false},
        {"row not an array", R"({"rows": ["a"]})", false},
        {"rows not an array", R"({"rows": {"0": ["a"]}})", false},
        {"number too large for a double", R"({"rows": [[1e400]]})", false},
        {"200 characters", oneCell(repeat("a", 200)), true},
        {"201 characters", oneCell(repeat("a", 201)), false},
        {"200 emoji", oneCell(repeat(thumbs, 200)), true},
        {"201 emoji", oneCell(repeat(thumbs, 201)), false},
        {"joined emoji", oneCell("\U0001F469\u200D\U0001F4BB"), false},
        {"tab", oneCell("a\tb"), false},
        {"line feed", oneCell("a\nb"), false},
        {"line separator", oneCell("a\u2028b"), false},
        {"paragraph separator", oneCell("a\u2029b"), false},
        {"format character", oneCell("a\u202Eb"), false},
        {"space then formula", oneCell(" =1"), false},
        {"two spaces then SUM", oneCell("  =SUM(A1:A3)"), false},
        {"formula after a no-break space", oneCell("\u00A0=1"), false},
        {"formula", oneCell("=1"), false},
        {"equals inside", oneCell("x=1"), true},
        {"equation", oneCell("1=1"), true},
        {"empty text", oneCell(""), true},
        {"not JSON", "rows: a", false},
        {"top-level array", R"([["a"]])", false},
        {"no rows key", R"({"cols": [["a"]]})", false},
        {"empty", "", false},
        {"malformed UTF-8", "{\"rows\": [[\"\xC3\x28\"]]}", false},
        {"deeply nested extra key", R"({"rows": [["a"]], "x": )" + repeat("[", 70) + repeat("]", 70) + "}",
         false},
    };
    // EXPECT lets the loop continue after a mismatch, so one run reports every failing row.
    for (const auto& c : cases)
        EXPECT_EQ(TableInput::accepts(c.text), c.accepted) << c.name;
}
