// Searching app names and titles without regard to case and accents, by the locale's rules.
#include "Overview/TextSearch.h"

#include <gtest/gtest.h>

#include <unicode/locid.h>

using namespace lumaro;

namespace {

// The ICU default locale is shared by the whole process, so each test picks its own through use()
// and TearDown() puts en_US back, whatever the test chose.
class TextSearchTest : public testing::Test {
protected:
    void use(const char* locale) {
        // ICU calls do nothing when handed a status that already holds a failure, so it has to
        // start out as success.
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(locale), status);
        ASSERT_TRUE(U_SUCCESS(status));
    }
    void TearDown() override { use("en_US"); }
};

TEST_F(TextSearchTest, CaseAndAccentsDoNotMatter) {
    use("en_US");
    // Spaces in the needle count: " " is found in "Two words" but not in "Terminal". An empty
    // needle is found in every text, even an empty one.
    struct Case {
        const char* needle;
        const char* text;
        bool found;
    };
    for (const Case& c :
         {Case{"term", "Terminal", true}, Case{"TERM", "terminal", true}, Case{"cafe", "Le Café", true},
          Case{"café", "CAFE", true}, Case{"resume", "Résumé.pdf", true}, Case{"xyz", "Terminal", false},
          Case{" ", "Terminal", false}, Case{" ", "Two words", true}, Case{"", "anything", true},
          Case{"", "", true}, Case{"a", "", false}})
        EXPECT_EQ(TextSearch(c.needle).foundIn(c.text), c.found)
            << '"' << c.needle << "\" in \"" << c.text << '"';
}

TEST_F(TextSearchTest, GermanSharpSMatchesDoubleS) {
    use("de_DE");
    EXPECT_TRUE(TextSearch("strasse").foundIn("Hauptstraße"));
    EXPECT_TRUE(TextSearch("STRASSE").foundIn("Hauptstraße"));
    EXPECT_TRUE(TextSearch("straße").foundIn("Hauptstrasse"));
    // Only "Grösse" can match, through ö as o and ß as ss; "Groß" lacks the final e.
    EXPECT_TRUE(TextSearch("große").foundIn("Grösse Groß"));
    EXPECT_FALSE(TextSearch("strase").foundIn("Hauptstraße"));
}

} // namespace
