// The switches and the modes they fix: socket server, watcher, first-run window, defaults suite, lock.
#include "Core/Switches.h"

#include <gtest/gtest.h>

using namespace lumaro;

namespace {

// Feeds argument lists to Switches::parse and checks what the resulting object answers. Each row
// of the table pairs one list with the expected value of six accessors, and ModeMatrix compares
// them one by one. The rows cover single switches, combinations where one switch overrides
// another, and near misses in spelling. The last test compares whole Switches values instead, once
// with all switches given and once with none.
struct Mode {
    const char* name;
    std::vector<std::string> arguments;
    // The rows fill these four by position, so changing their order still compiles but silently
    // changes what each row expects.
    bool bridge, watcher, marksFirst, firstRun;
    // Both are strings filled by position too: the suite comes first, then the lock.
    std::string suite, lock;
};

class ModeMatrix : public testing::TestWithParam<Mode> {};

TEST_P(ModeMatrix, SwitchesFixTheMode) {
    const Mode& m = GetParam();
    // The list is passed whole, and some rows have no program path in front: a switch in first
    // place must be read like the others.
    const Switches s = Switches::parse(m.arguments);
    EXPECT_EQ(s.runsBridge(), m.bridge);
    EXPECT_EQ(s.runsWatcher(), m.watcher);
    EXPECT_EQ(s.marksFirstLaunch(), m.marksFirst);
    EXPECT_EQ(s.mayOpenFirstRunWindow(), m.firstRun);
    EXPECT_EQ(s.suite(), m.suite);
    EXPECT_EQ(s.lockName(), m.lock);
}

// Rows for the --verify switches expect this name with a suffix, so --verify-menu gives
// "app.lumaro.Lumaro.probe".
const std::string standard = "app.lumaro.Lumaro";

// The suite and the lock are decided separately. With --check-bridge and --verify-displays
// together, the lock is still "check.lock", while the suite is the probe one and the bridge does
// not run. With --verify-menu and --verify-overview, the overview suite wins. "--check-bridge=1"
// and "-verify-menu" match nothing, so that row expects the same as Normal.
INSTANTIATE_TEST_SUITE_P(
    Rows, ModeMatrix,
    testing::Values(Mode{"Normal", {"/x/Lumaro"}, true, true, true, true, standard, "app.lock"},
                    Mode{"AgentLaunchMarksButStaysClosed",
                         {"/x/Lumaro", "--agent-launch"},
                         true,
                         true,
                         true,
                         false,
                         standard,
                         "app.lock"},
                    Mode{"BridgeCheck",
                         {"/x/Lumaro", "--check-bridge"},
                         true,
                         false,
                         false,
                         false,
                         standard,
                         "check.lock"},
                    Mode{"BridgeCheckMissingAnywhere",
                         {"--missing", "/x/Lumaro", "--check-bridge"},
                         true,
                         false,
                         false,
                         false,
                         standard,
                         "check.lock"},
                    Mode{"Displays",
                         {"/x/Lumaro", "--verify-displays"},
                         false,
                         false,
                         false,
                         false,
                         standard + ".probe",
                         "app.lock"},
                    Mode{"Menu",
                         {"/x/Lumaro", "--verify-menu"},
                         false,
                         false,
                         false,
                         false,
                         standard + ".probe",
                         "app.lock"},
                    Mode{"Overview",
                         {"/x/Lumaro", "--verify-overview"},
                         false,
                         false,
                         false,
                         false,
                         standard + ".overview-test",
                         "app.lock"},
                    Mode{"OverviewWinsTheSuite",
                         {"--verify-menu", "--verify-overview"},
                         false,
                         false,
                         false,
                         false,
                         standard + ".overview-test",
                         "app.lock"},
                    Mode{"SelfCheckStopsTheBridgeCheck",
                         {"--check-bridge", "--verify-displays"},
                         false,
                         false,
                         false,
                         false,
                         standard + ".probe",
                         "check.lock"},
                    Mode{"SwitchMustMatchExactly",
                         {"--check-bridge=1", "-verify-menu"},
                         true,
                         true,
                         true,
                         true,
                         standard,
                         "app.lock"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Switches, EachSwitchIsRead) {
    const Switches s =
        Switches::parse({"--verify-access", "--check-bridge", "--missing", "--verify-displays",
                         "--verify-menu", "--verify-overview", "--agent-launch", "--without-access"});
    // Eight arguments have to give eight true members; one that parse does not recognise leaves a
    // false and fails the comparison. A new switch has to be added to both lists to be covered
    // here.
    EXPECT_EQ(s, (Switches{true, true, true, true, true, true, true, true}));
    // An empty list, without even a program path, is valid and gives the default values.
    EXPECT_EQ(Switches::parse({}), Switches{});
}

} // namespace
