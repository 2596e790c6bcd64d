// Window-title bytes in the encodings their property types name, turned into well-formed UTF-8.
#include "X11/X11Text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using namespace lumaro;

namespace {

// One row of the table below. It stays an aggregate, so a row can leave out the last field.
struct Case {
    // Becomes the end of the test's name, so it must be unique in the table and hold only letters,
    // digits or underscores.
    std::string name;
    std::string bytes;
    X11Text::Encoding encoding;
    std::string utf8;
    bool cut = false;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class X11TextTest : public testing::TestWithParam<Case> {};

TEST_P(X11TextTest, Decodes) {
    EXPECT_EQ(X11Text::decode(GetParam().bytes, GetParam().encoding, GetParam().cut), GetParam().utf8);
}

using Encoding = X11Text::Encoding;

// Each malformed byte yields its own U+FFFD, so F4 90 80 80 gives four. In CutStillMalformedInside
// the final C0 is replaced even though cut is set, since no valid character starts with it.
INSTANTIATE_TEST_SUITE_P(
    Titles, X11TextTest,
    testing::Values(Case{"AsciiLatin1", "Plain title", Encoding::latin1, "Plain title"},
                    Case{"Latin1UpperHalf", "Caf\xE9 \xC4\xD6\xDC \xFF", Encoding::latin1, "Café ÄÖÜ ÿ"},
                    // Latin-1 bytes that look like UTF-8 are still two characters each.
                    Case{"Latin1BytesThatLookLikeUtf8", "\xC3\xA9", Encoding::latin1, "Ã©"},
                    Case{"Utf8AsIs", "Café – 日本 🙂", Encoding::utf8, "Café – 日本 🙂"},
                    Case{"Utf8LoneContinuation", "a\x80z", Encoding::utf8, "a\uFFFDz"},
                    Case{"Utf8CutSequence", "ab\xE6\x97", Encoding::utf8, "ab\uFFFD\uFFFD"},
                    Case{"Utf8Overlong", "\xC0\xAF", Encoding::utf8, "\uFFFD\uFFFD"},
                    Case{"Utf8Surrogate", "\xED\xA0\x80", Encoding::utf8, "\uFFFD\uFFFD\uFFFD"},
                    Case{"Utf8BeyondUnicode", "\xF4\x90\x80\x80", Encoding::utf8, "\uFFFD\uFFFD\uFFFD\uFFFD"},
                    Case{"Empty", "", Encoding::utf8, ""},
                    // A value read only in part ends at the last whole character.
                    Case{"CutInsideThreeBytes", "ab\xE6\x97", Encoding::utf8, "ab", true},
                    Case{"CutAfterLeadByte", "x\xF0", Encoding::utf8, "x", true},
                    Case{"CutAfterTwoOfFour", "x\xF0\x9F", Encoding::utf8, "x", true},
                    Case{"CutAtBoundary", "x\xE6\x97\xA5", Encoding::utf8, "x日", true},
                    Case{"CutStillMalformedInside", "a\x80\xC0", Encoding::utf8, "a\uFFFD\uFFFD", true},
                    Case{"CutLatin1KeepsAll", "Caf\xE9", Encoding::latin1, "Café", true}),
    [](const auto& info) { return info.param.name; });

} // namespace
