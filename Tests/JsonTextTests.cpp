// Depth-bounded JSON parsing of outside text.
#include "JsonText.h"

#include <gtest/gtest.h>

// Each row feeds one text to JsonText::parse and checks only whether a value came back; the last
// line also compares the value itself. Accepted are texts holding one JSON value in valid UTF-8
// with at most 64 nested arrays and objects, with whitespace allowed around it.
TEST(JsonText, ParsesOneValueNestedNoDeeperThanTheBound) {
    // The argument is the nesting depth: arrays(3) gives [[[]]]. The mixed row wraps 64 arrays in
    // one object and so reaches 65.
    auto arrays = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    const std::vector<std::tuple<const char*, std::string, bool>> rows = {
        {"object", R"({"a":[1,{"b":null}]})", true},
        {"scalar", "12", true},
        {"trailing line feed", "{}\n", true},
        {"surrounding spaces", "  [] \r\n", true},
        {"64 arrays", arrays(64), true},
        {"65 arrays", arrays(65), false},
        {"65 mixed", "{\"a\":" + arrays(64) + "}", false},
        {"brackets in strings do not count", "[\"" + std::string(100, '[') + "\"]", true},
        {"two values", "{} {}", false},
        {"truncated", "{\"a\":", false},
        {"empty", "", false},
        {"comment", "{} // x", false},
        {"invalid UTF-8", "\"\xc3\x28\"", false},
        {"lone surrogate", R"("\ud800")", false},
    };
    for (const auto& [name, text, ok] : rows)
        EXPECT_EQ(lumaro::JsonText::parse(text).has_value(), ok) << name;
    EXPECT_EQ(lumaro::JsonText::parse(R"({"a":[1,2]})"), nlohmann::json({{"a", {1, 2}}}));
}
