// The accessibility scope, its per-app decision, the prompt options and the settings hint.
#include "Fakes/FakeAccessTrust.h"
#include "WindowAccess.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

using lumaro::SystemVersion;
using lumaro::TrustPrompt;
using lumaro::WindowAccess;
using lumaro::test::FakeAccessTrust;

// The target that stands for every app at once. It sits in the same granted set as ordinary bundle
// identifiers, so a row can grant one, the other or both.
const std::string all{lumaro::AccessTrust::allApplications};

// Builds a system with a given version, process-wide trust and set of granted targets. The tests
// pass the same fake twice to each call, so one object supplies both answers and records what was
// asked of it.
FakeAccessTrust trust(SystemVersion version, bool process, std::set<std::string, std::less<>> granted) {
    FakeAccessTrust fake;
    fake.systemVersion = version;
    fake.process = process;
    fake.granted = std::move(granted);
    return fake;
}

// One row for WindowAccess::current: the arguments and the system's state go in, the scope comes
// out.
struct CurrentCase {
    const char* name;
    std::vector<std::string> arguments;
    SystemVersion version;
    bool process;
    std::set<std::string, std::less<>> granted;
    WindowAccess expected;
};

// GoogleTest finds this by the argument's type and prints the row's name in failure messages;
// without it the row would show as raw bytes.
void PrintTo(const CurrentCase& c, std::ostream* os) {
    *os << c.name;
}

class Current : public testing::TestWithParam<CurrentCase> {};

TEST_P(Current, FoldsTrustVersionAndSwitch) {
    const auto& c = GetParam();
    const auto fake = trust(c.version, c.process, c.granted);
    EXPECT_EQ(WindowAccess::current(c.arguments, fake, fake), c.expected);
}

// The rows fix the order of the decisions. The exact switch wins even over full trust, and
// "--without-access=1" does not count as it. Then a process without trust gets none, whatever is
// granted. A trusted one gets all below 27.3.0, and from there on all only if the all-apps target
// is granted, otherwise selected. 27.2.9 is the last step below the limit, and 28.0.0 shows that
// the version is compared as a whole: its minor number 0 does not put it below 27.3.
INSTANTIATE_TEST_SUITE_P(
    WindowAccess, Current,
    testing::Values(
        CurrentCase{"SwitchWinsOverTrust",
                    {"Lumaro", "--without-access"},
                    {27, 3, 0},
                    true,
                    {all},
                    WindowAccess::none},
        CurrentCase{
            "SwitchMustBeExact", {"Lumaro", "--without-access=1"}, {26, 5, 0}, true, {}, WindowAccess::all},
        CurrentCase{"UntrustedOld", {"Lumaro"}, {26, 5, 0}, false, {all}, WindowAccess::none},
        CurrentCase{"UntrustedNew", {"Lumaro"}, {27, 3, 0}, false, {all}, WindowAccess::none},
        CurrentCase{"TrustedBeforePerAppIsAll", {"Lumaro"}, {26, 5, 0}, true, {}, WindowAccess::all},
        CurrentCase{"TrustedJustBeforePerAppIsAll", {"Lumaro"}, {27, 2, 9}, true, {}, WindowAccess::all},
        CurrentCase{"AllAppsGranted", {"Lumaro"}, {27, 3, 0}, true, {all}, WindowAccess::all},
        CurrentCase{"SomeAppsGranted",
                    {"Lumaro"},
                    {27, 3, 0},
                    true,
                    {"com.apple.dt.Devices"},
                    WindowAccess::selected},
        CurrentCase{"LaterSystemSomeApps", {"Lumaro"}, {28, 0, 0}, true, {}, WindowAccess::selected}),
    [](const testing::TestParamInfo<CurrentCase>& info) { return std::string(info.param.name); });

// Below 27.3.0 the per-app question must not be put at all, not merely be ignored. From there on
// it is put exactly once, for the all-apps target.
TEST(WindowAccess, CurrentAsksAllAppsTargetOnlyWherePerAppTrustExists) {
    auto old = trust({26, 5, 0}, true, {});
    WindowAccess::current({}, old, old);
    EXPECT_TRUE(old.asked.empty());

    auto fresh = trust({27, 3, 0}, true, {});
    WindowAccess::current({}, fresh, fresh);
    EXPECT_EQ(fresh.asked, std::vector<std::string>{all});
}

struct AllowsCase {
    const char* name;
    WindowAccess scope;
    // No bundle and an empty bundle are separate inputs; under the selected scope both are
    // refused.
    std::optional<std::string> bundle;
    SystemVersion version;
    bool process;
    std::set<std::string, std::less<>> granted;
    bool expected;
    /// The per-app check the decision must have asked, if any.
    std::vector<std::string> asked;
};

void PrintTo(const AllowsCase& c, std::ostream* os) {
    *os << c.name;
}

class Allows : public testing::TestWithParam<AllowsCase> {};

// The questions are compared as well as the answer, so a right result reached by asking for the
// wrong target, or by asking needlessly, still fails.
TEST_P(Allows, DecidesPerApp) {
    const auto& c = GetParam();
    const auto fake = trust(c.version, c.process, c.granted);
    EXPECT_EQ(c.scope.allows(c.bundle, fake, fake), c.expected);
    EXPECT_EQ(fake.asked, c.asked);
}

const std::string hub = "com.apple.dt.Devices";

// Each row grants what would tempt a wrong answer. The none scope refuses although both the app
// and all apps are granted, and the all scope allows although the process has no trust. The empty
// bundle is refused although the granted set holds an empty string, so the refusal cannot come
// from the lookup. Below 27.3.0 the selected scope follows process trust alone: Safari is allowed
// with nothing granted, and the hub is refused although it is granted.
INSTANTIATE_TEST_SUITE_P(
    WindowAccess, Allows,
    testing::Values(
        AllowsCase{"NoneRefusesTrustedApp", WindowAccess::none, hub, {27, 3, 0}, true, {hub, all}, false, {}},
        AllowsCase{
            "AllAllowsAppWithoutBundle", WindowAccess::all, std::nullopt, {27, 3, 0}, false, {}, true, {}},
        AllowsCase{"SelectedRefusesMissingBundle",
                   WindowAccess::selected,
                   std::nullopt,
                   {27, 3, 0},
                   true,
                   {all},
                   false,
                   {}},
        AllowsCase{
            "SelectedRefusesEmptyBundle", WindowAccess::selected, "", {27, 3, 0}, true, {""}, false, {}},
        AllowsCase{
            "SelectedAllowsGrantedApp", WindowAccess::selected, hub, {27, 3, 0}, true, {hub}, true, {hub}},
        AllowsCase{"SelectedRefusesOtherApp",
                   WindowAccess::selected,
                   "com.apple.Safari",
                   {27, 3, 0},
                   true,
                   {hub},
                   false,
                   {"com.apple.Safari"}},
        AllowsCase{"SelectedBeforePerAppUsesProcessTrust",
                   WindowAccess::selected,
                   "com.apple.Safari",
                   {26, 5, 0},
                   true,
                   {},
                   true,
                   {}},
        AllowsCase{"SelectedBeforePerAppUntrusted",
                   WindowAccess::selected,
                   hub,
                   {26, 5, 0},
                   false,
                   {hub},
                   false,
                   {}}),
    [](const testing::TestParamInfo<AllowsCase>& info) { return std::string(info.param.name); });

TEST(WindowAccess, SelectedAsksNothingOfTheSystemWithoutBundle) {
    auto fake = trust({27, 3, 0}, true, {all});
    // The argument is an empty string, not a missing value, so the refusal must look at the text
    // itself. It comes before both the process-wide and the per-app question, as the two checks
    // below show.
    EXPECT_FALSE(WindowAccess(WindowAccess::selected).allows(std::string(), fake, fake));
    EXPECT_EQ(fake.processAsked, 0);
    EXPECT_TRUE(fake.asked.empty());
}

// One row for WindowAccess::promptOptions: the chosen bundles, and the prompt they give or none.
struct PromptCase {
    const char* name;
    std::vector<std::string> bundles;
    std::optional<TrustPrompt> expected;
};

void PrintTo(const PromptCase& c, std::ostream* os) {
    *os << c.name;
}

class Prompt : public testing::TestWithParam<PromptCase> {};

TEST_P(Prompt, NamesOnlySupportedApps) {
    EXPECT_EQ(WindowAccess::promptOptions(GetParam().bundles), GetParam().expected);
}

// One bundle outside the catalogue voids the whole request instead of being dropped from it, so
// Devices together with Safari gives no prompt. Identifiers are compared letter by letter, and an
// accepted list comes back in the order given, not in the catalogue's.
INSTANTIATE_TEST_SUITE_P(
    WindowAccess, Prompt,
    testing::Values(PromptCase{"Empty", {}, std::nullopt},
                    PromptCase{"OutsideCatalogue", {"com.apple.Safari"}, std::nullopt},
                    PromptCase{
                        "OneOutsideSpoilsAll", {"com.apple.dt.Devices", "com.apple.Safari"}, std::nullopt},
                    PromptCase{"CaseMatters", {"com.apple.dt.devices"}, std::nullopt},
                    PromptCase{"KeepsOrder",
                               {"org.webkit.Playwright", "com.apple.dt.Devices"},
                               TrustPrompt{true, {"org.webkit.Playwright", "com.apple.dt.Devices"}}},
                    PromptCase{"WholeCatalogue",
                               {"com.apple.dt.Devices", "com.apple.iphonesimulator",
                                "com.google.chrome.for.testing", "org.webkit.Playwright"},
                               TrustPrompt{true,
                                           {"com.apple.dt.Devices", "com.apple.iphonesimulator",
                                            "com.google.chrome.for.testing", "org.webkit.Playwright"}}}),
    [](const testing::TestParamInfo<PromptCase>& info) { return std::string(info.param.name); });

// One row for the hint: scope, language and version choose the sentence, which is compared in
// full. A change to the app's wording therefore needs the same change here.
struct HintCase {
    const char* name;
    WindowAccess scope;
    bool german;
    SystemVersion version;
    std::string expected;
};

void PrintTo(const HintCase& c, std::ostream* os) {
    *os << c.name;
}

class Hint : public testing::TestWithParam<HintCase> {};

TEST_P(Hint, NamesTheSettingOfThisSystem) {
    const auto& c = GetParam();
    EXPECT_EQ(c.scope.hint(c.german, c.version), c.expected);
}

// The versions fall into three ranges: below 27, from 27.0.0 to below 27.3.0, and from 27.3.0 on.
// In the first two the sentence names only the setting, and the rows use different scopes to show
// that the scope has no say. In the last, selected has its own sentence, while none and all share
// the one that asks to choose apps. 28.0.0 belongs to the last range despite its low minor number.
INSTANTIATE_TEST_SUITE_P(
    WindowAccess, Hint,
    testing::Values(
        HintCase{"OldEnglish",
                 WindowAccess::selected,
                 false,
                 {26, 5, 0},
                 "Enable Lumaro in Accessibility to move windows."},
        HintCase{"OldGerman",
                 WindowAccess::none,
                 true,
                 {26, 5, 0},
                 "Aktiviere Lumaro unter „Bedienungshilfen“, um Fenster zu verschieben."},
        HintCase{"EarlyTwentySevenEnglish",
                 WindowAccess::selected,
                 false,
                 {27, 2, 9},
                 "Enable Lumaro in Device Control and Data Access to move windows."},
        HintCase{"EarlyTwentySevenGerman",
                 WindowAccess::all,
                 true,
                 {27, 0, 0},
                 "Aktiviere Lumaro unter „Gerätesteuerung und Datenzugriff“, um Fenster zu verschieben."},
        HintCase{
            "SelectedEnglish",
            WindowAccess::selected,
            false,
            {27, 3, 0},
            "Lumaro only moves windows of selected apps. Change the selection in “System & App Protection "
            "Override”."},
        HintCase{"SelectedGerman",
                 WindowAccess::selected,
                 true,
                 {27, 3, 1},
                 "Lumaro verschiebt nur Fenster ausgewählter Apps. Ändere die Auswahl unter „Umgehen von "
                 "Schutzfunktionen für System und Apps“."},
        HintCase{"NoneEnglish",
                 WindowAccess::none,
                 false,
                 {27, 3, 0},
                 "Open “System & App Protection Override”. Choose the apps whose windows Lumaro may move."},
        HintCase{
            "AllGermanLater",
            WindowAccess::all,
            true,
            {28, 0, 0},
            "Öffne „Umgehen von Schutzfunktionen für System und Apps“. Wähle bei Lumaro die Apps aus, deren "
            "Fenster es verschieben darf."},
        HintCase{"LaterMajorLowMinor",
                 WindowAccess::none,
                 false,
                 {28, 0, 0},
                 "Open “System & App Protection Override”. Choose the apps whose windows Lumaro may move."}),
    [](const testing::TestParamInfo<HintCase>& info) { return std::string(info.param.name); });

// named() must undo rawValue() for all three scopes. Other text gives no scope instead of a
// default: the match heeds case and spaces, so "Selected" and "all " are refused.
TEST(WindowAccess, RawValuesRoundTrip) {
    for (const WindowAccess scope : {WindowAccess::none, WindowAccess::selected, WindowAccess::all})
        EXPECT_EQ(WindowAccess::named(scope.rawValue()), scope) << scope.rawValue();
    for (const char* raw : {"", "Selected", "all ", "any"})
        EXPECT_FALSE(WindowAccess::named(raw)) << raw;
}

} // namespace
