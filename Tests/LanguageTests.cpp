// The interface language from the locale environment.
#include "Posix/Language.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

using namespace lumaro;
using lumaro::test::ScopedEnv;

namespace {

// One environment and the answers expected from it. The optionals keep an absent value apart from
// an empty string, and the rows use both.
struct Case {
    const char* name;
    std::optional<std::string> language, all, messages, lang;
    std::string preferred;
    bool german;
};

class LanguageRule : public testing::TestWithParam<Case> {};

TEST_P(LanguageRule, FirstSetVariableDecides) {
    const Case& c = GetParam();
    // These four live until the test body ends, so both calls below read the same environment.
    ScopedEnv a("LANGUAGE", c.language), b("LC_ALL", c.all), m("LC_MESSAGES", c.messages), l("LANG", c.lang);
    EXPECT_EQ(Language::preferred(), c.preferred);
    EXPECT_EQ(Language::german(), c.german);
}

// The columns run from strongest to weakest variable. Only the first entry of LANGUAGE counts:
// ":de" falls through to LANG and gives en_US, not de. German is the answer unless the preferred
// value is English, so French and an empty environment both yield true.
INSTANTIATE_TEST_SUITE_P(
    Rows, LanguageRule,
    testing::Values(
        Case{"BritishEnglish", "en_GB:de", std::nullopt, std::nullopt, "de_DE.UTF-8", "en_GB", false},
        Case{"French", "fr_FR", std::nullopt, std::nullopt, "en_US.UTF-8", "fr_FR", true},
        Case{"NothingSet", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "", true},
        Case{"EmptyValuesSkipped", "", "", "en_US.UTF-8", "de_DE", "en_US.UTF-8", false},
        Case{"EmptyFirstEntrySkipped", ":de", std::nullopt, std::nullopt, "en_US", "en_US", false},
        Case{"PlainCIsEnglish", std::nullopt, "C", std::nullopt, "de_DE", "en", false},
        Case{"CWithCodesetIsEnglish", std::nullopt, std::nullopt, std::nullopt, "C.UTF-8", "en", false},
        Case{"PosixIsEnglish", std::nullopt, std::nullopt, "POSIX", std::nullopt, "en", false},
        Case{"GermanLang", std::nullopt, std::nullopt, std::nullopt, "de_AT.UTF-8", "de_AT.UTF-8", true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
