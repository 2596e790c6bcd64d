// UUID text round trips.
#include "Uuid.h"

#include <gtest/gtest.h>

using lumaro::Uuid;

TEST(Uuid, ReadsEitherCaseWritesUpper) {
    const auto u = Uuid::parse("0f8fad5b-d9cb-469f-a165-70867728950e");
    ASSERT_TRUE(u);
    EXPECT_EQ(u->text(), "0F8FAD5B-D9CB-469F-A165-70867728950E");
    EXPECT_EQ(Uuid::parse(u->text()), u);
}

// Every text but the empty one is the valid UUID with a single departure: no hyphens, braces, a
// digit short, an underscore for a hyphen, a g, a trailing space.
TEST(Uuid, RefusesNonCanonicalText) {
    for (const char* text : {"", "0f8fad5bd9cb469fa16570867728950e", "{0f8fad5b-d9cb-469f-a165-70867728950e}",
                             "0f8fad5b-d9cb-469f-a165-70867728950", "0f8fad5b-d9cb-469f-a165_70867728950e",
                             "0g8fad5b-d9cb-469f-a165-70867728950e", "0f8fad5b-d9cb-469f-a165-70867728950e "})
        EXPECT_FALSE(Uuid::parse(text)) << text;
}

TEST(Uuid, RandomIsVersion4AndFresh) {
    const auto a = Uuid::random();
    const auto b = Uuid::random();
    EXPECT_NE(a, b);
    // Index 14 opens the third group: 8 digits, a hyphen, 4 digits and a hyphen come before it.
    // Index 19 opens the fourth, whose top two bits are 10 in binary, so it is 8, 9, A or B.
    EXPECT_EQ(a.text()[14], '4');
    EXPECT_NE(std::string("89AB").find(a.text()[19]), std::string::npos);
}
