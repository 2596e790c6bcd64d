// User-perceived characters and the character classes of agent text, malformed UTF-8 included.
#include "UnicodeText.h"

#include <gtest/gtest.h>

using lumaro::UnicodeText;

// Counts what a reader sees as one character, not bytes or code points: the family emoji is four
// emoji and three joiners, seven code points, yet counts as 1. Malformed UTF-8 gives no count at
// all, which differs from the 0 of an empty text.
TEST(UnicodeText, CharacterCount) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::size_t> count;
    };
    const Case cases[] = {
        {"empty", "", 0},
        {"ASCII", "abc", 3},
        {"CR LF is one character", "a\r\nb", 3},
        {"combining accent", "e\u0301", 1},
        {"family emoji", "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466", 1},
        {"flag", "\U0001F1E9\U0001F1EA", 1},
        {"skin tone", "\U0001F44D\U0001F3FD", 1},
        {"Hangul jamo", "\u1100\u1161\u11A8", 1},
        {"embedded NUL", std::string("a\0b", 3), 3},
        {"lone continuation byte", "a\x80", std::nullopt},
        {"truncated sequence", "\xE2\x82", std::nullopt},
        {"overlong slash", "\xC0\xAF", std::nullopt},
        {"encoded surrogate", "\xED\xA0\x80", std::nullopt},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", std::nullopt},
        {"invalid byte", "\xFF", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UnicodeText::characterCount(c.text), c.count) << c.name;
}

// The three classes overlap and are checked separately for each scalar. A tab is a control but not
// whitespace here, and the line separator is a newline but not a control. Invisible format
// characters such as the zero-width space count as controls.
TEST(UnicodeText, Classes) {
    struct Case {
        const char* name;
        char32_t scalar;
        bool control;
        bool whitespace;
        bool newline;
    };
    const Case cases[] = {
        {"letter", U'a', false, false, false},
        {"space", U' ', false, true, false},
        {"tab", U'\t', true, false, false},
        {"line feed", U'\n', true, true, true},
        {"vertical tab", U'\v', true, true, true},
        {"form feed", U'\f', true, true, true},
        {"carriage return", U'\r', true, true, true},
        {"NEL", U'\u0085', true, true, true},
        {"NUL", U'\0', true, false, false},
        {"DEL", U'\u007F', true, false, false},
        {"no-break space", U'\u00A0', false, true, false},
        {"ideographic space", U'\u3000', false, true, false},
        {"line separator", U'\u2028', false, true, true},
        {"paragraph separator", U'\u2029', false, true, true},
        {"zero-width space", U'\u200B', true, false, false},
        {"zero-width joiner", U'\u200D', true, false, false},
        {"right-to-left override", U'\u202E', true, false, false},
        {"byte order mark", U'\uFEFF', true, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UnicodeText::isControl(c.scalar), c.control) << c.name;
        EXPECT_EQ(UnicodeText::isWhitespaceOrNewline(c.scalar), c.whitespace) << c.name;
        EXPECT_EQ(UnicodeText::isNewline(c.scalar), c.newline) << c.name;
    }
}

// Both contains functions answer true for malformed text, so a caller that refuses on true refuses
// it as well.
TEST(UnicodeText, ScansWholeText) {
    EXPECT_FALSE(UnicodeText::containsControl("plain \u00E4 text"));
    EXPECT_TRUE(UnicodeText::containsControl("ends with a tab\t"));
    EXPECT_TRUE(UnicodeText::containsControl("hidden\u200Bjoin"));
    EXPECT_TRUE(UnicodeText::containsControl("bad \xFF")) << "malformed text is never acceptable";

    EXPECT_FALSE(UnicodeText::containsNewline("one line\t"));
    EXPECT_TRUE(UnicodeText::containsNewline("two\u2028lines"));
    EXPECT_TRUE(UnicodeText::containsNewline("bad \xFF"));

    EXPECT_EQ(UnicodeText::newlineCount(""), 0u);
    // CR, LF, U+2029 and U+0085 make four. characterCount() differs, taking CR LF as one
    // character.
    EXPECT_EQ(UnicodeText::newlineCount("a\r\nb\u2029c\u0085"), 4u) << "CR LF is two separators";
    // The valid newline before the bad byte does not give a partial count.
    EXPECT_EQ(UnicodeText::newlineCount("a\n\xFF"), std::nullopt);
}

// Removes whitespace and newlines at both ends and leaves inner ones alone. A tab is kept, in line
// with the classes tested above. Text of nothing but whitespace gives an empty string, while
// malformed text gives no value, so callers can tell the two apart.
TEST(UnicodeText, Trimmed) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> trimmed;
    };
    const Case cases[] = {
        {"nothing to trim", "a b", "a b"},
        {"spaces and newlines", " \r\n a b\u2028\u0085 ", "a b"},
        {"wide spaces", "\u3000\u00A0=SUM(A1)\u2003", "=SUM(A1)"},
        {"only whitespace", " \n\u2029 ", ""},
        {"empty", "", ""},
        {"tab is not whitespace here", "\ta\t", "\ta\t"},
        {"malformed", " \xC3 ", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UnicodeText::trimmed(c.text), c.trimmed) << c.name;
}
