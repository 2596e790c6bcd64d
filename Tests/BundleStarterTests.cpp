// The environment the connector starts the app with: its own, or the session's display variables when it
// has no display.
#include "BundleStarter.h"
#include "DisplayEnvironment.h"
#include "Support/TestSupport.h"
#include "UserManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

using lumaro::DisplayEnvironment;
using lumaro::mcp::BundleStarter;
using lumaro::test::ScopedEnv;

namespace {

// Each row pairs a DISPLAY value of our own with a recorded one or none, and lists NAME=value
// entries the app's environment must or must not hold. The test writes the record into a temporary
// folder, overrides our own variables, and only then asks BundleStarter for the environment, so
// both sources are in place when it chooses between them. The program paths do not exist, as
// nothing is started.
struct Start {
    const char* name;
    std::optional<std::string> display;
    bool recorded;
    std::vector<std::string> present;
    std::vector<std::string> absent;
};

class StartEnvironments : public testing::TestWithParam<Start> {};

TEST_P(StartEnvironments, OwnDisplayElseTheRecordedOne) {
    const Start& row = GetParam();
    // Only rows without a display of their own can be skipped: for ":5" the condition ends before
    // the user manager is asked.
    if ((!row.display || row.display->empty()) &&
        lumaro::mcp::UserManager::displayEnvironment(std::chrono::seconds(1)))
        GTEST_SKIP() << "this machine's user manager holds a display, which comes first";
    lumaro::test::TempDir folder;
    if (row.recorded)
        ASSERT_TRUE((DisplayEnvironment{{{"DISPLAY", ":7"}, {"XAUTHORITY", "/run/user/7/auth"}}}.record(
            folder.path())));
    ScopedEnv display("DISPLAY", row.display);
    // Set in each row, so that a recorded display can be seen to bring its own authority file
    // along instead of keeping ours.
    ScopedEnv authority("XAUTHORITY", "/home/own/.Xauthority");
    ScopedEnv other("LUMARO_TEST_KEPT", "yes");
    const auto environment =
        BundleStarter("/nowhere/Lumaro.app", "/nowhere/app.lock", folder.path()).environment();
    const auto has = [&](const std::string& entry) {
        return std::find(environment.begin(), environment.end(), entry) != environment.end();
    };
    EXPECT_TRUE(has("LUMARO_TEST_KEPT=yes"));
    for (const auto& entry : row.present)
        EXPECT_TRUE(has(entry)) << entry;
    for (const auto& entry : row.absent)
        EXPECT_FALSE(has(entry)) << entry;
    // The searches above would also pass with two XAUTHORITY entries, one of them stale, so the
    // entries are counted by name.
    EXPECT_LE(std::count_if(environment.begin(), environment.end(),
                            [](const std::string& entry) { return entry.starts_with("XAUTHORITY="); }),
              1);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, StartEnvironments,
    testing::Values(
        Start{
            "OwnDisplayWins", ":5", true, {"DISPLAY=:5", "XAUTHORITY=/home/own/.Xauthority"}, {"DISPLAY=:7"}},
        Start{"RecordedReplacesOurs",
              std::nullopt,
              true,
              {"DISPLAY=:7", "XAUTHORITY=/run/user/7/auth"},
              {"XAUTHORITY=/home/own/.Xauthority"}},
        Start{"EmptyDisplayCountsAsNone", "", true, {"DISPLAY=:7"}, {}},
        Start{"NothingRecorded", std::nullopt, false, {"XAUTHORITY=/home/own/.Xauthority"}, {"DISPLAY=:7"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
