// The new-window routing policy: which listed windows are routed, and for how long.
#include "NewWindows.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using lumaro::NewWindows;
using lumaro::Rect;
using lumaro::WatchDestination;
using lumaro::WindowKey;
using Keys = NewWindows::Keys;

// A and B share their first number, A and C their second, so a tracker that compared just one part
// of the key would confuse two of them.
const WindowKey A{100, 1};
const WindowKey B{100, 2};
const WindowKey C{200, 1};

// The variants differ from home in one respect each: moreArea in the last rectangle, moved in the
// position of the rectangles, other in the identifier. The timelines use them to show that the
// first keeps pending windows while the other two start over.
const WatchDestination home{"DISPLAY-1", {1920, 0, 1920, 1080}, {1932, 37, 1896, 1019}};
const WatchDestination moreArea{"DISPLAY-1", {1920, 0, 1920, 1080}, {1932, 12, 1896, 1056}};
const WatchDestination moved{"DISPLAY-1", {0, 0, 1920, 1080}, {12, 37, 1896, 1019}};
const WatchDestination other{"DISPLAY-2", {1920, 0, 1920, 1080}, {1932, 37, 1896, 1019}};

/// One poll of the watcher, and the keys it finishes after acting on the answer.
struct Poll {
    // Seconds on a clock with no fixed origin; several timelines begin at -1 so that the window
    // under test is first listed at 0.
    double now;
    Keys all;
    Keys visible;
    // A window stays in the answer on each poll until it is finished, expires or vanishes; being
    // returned once does not use it up.
    Keys expected;
    // A poll that leaves this out is back on home, so a timeline that stays on another destination
    // has to repeat it.
    WatchDestination destination = home;
    // Applied after the answer is compared, so a key finished here is still expected in this poll
    // and missing from the next.
    std::vector<WindowKey> finish = {};
};

struct Timeline {
    const char* name;
    std::vector<Poll> polls;
};

// GoogleTest finds this by argument-dependent lookup and prints the name for a failing parameter
// instead of the bytes of the struct.
void PrintTo(const Timeline& c, std::ostream* os) {
    *os << c.name;
}

class Policy : public testing::TestWithParam<Timeline> {};

TEST_P(Policy, RoutesOnlyNewWindowsWithinTheirTime) {
    // One tracker lives through the whole timeline, so each answer depends on the polls before it
    // and their order matters.
    NewWindows tracker;
    for (const auto& poll : GetParam().polls) {
        EXPECT_EQ(tracker.candidates(poll.all, poll.visible, poll.destination, poll.now), poll.expected)
            << "at t = " << poll.now;
        for (const auto& key : poll.finish)
            tracker.finish(key);
    }
}

// A window has five seconds from when it is first visible, capped at twelve from when it is first
// listed; both ends are exclusive. Listed at 0 and seen at 3, it is routed at 7.999 but not at 8.
// Seen at 11 it stops at 12, not 16. Listed again at 20 and seen at 31.5, it stops at 32. A
// pending window that vanishes and returns at 2 gets until 7, so it is still routed at 6.5, past
// its old end at 5. After a reset, windows already listed count as known.
INSTANTIATE_TEST_SUITE_P(
    NewWindows, Policy,
    testing::Values(
        Timeline{"FirstPollRoutesNothingAndListedWindowsStayKnown",
                 {{0, {A, B}, {A, B}, {}}, {1, {A, B}, {A, B}, {}}, {30, {A, B}, {A, B}, {}}}},
        Timeline{"VisibleLateGetsLessThanFiveSeconds",
                 {{-1, {}, {}, {}},
                  {0, {A}, {}, {}},
                  {3, {A}, {A}, {A}},
                  {7.999, {A}, {A}, {A}},
                  {8, {A}, {A}, {}},
                  {8.5, {A}, {A}, {}}}},
        Timeline{"NeverPastTwelveSeconds",
                 {{-1, {}, {}, {}},
                  {0, {A}, {}, {}},
                  {11, {A}, {A}, {A}},
                  {11.999, {A}, {A}, {A}},
                  {12, {A}, {A}, {}}}},
        Timeline{"HiddenWindowExpiresUnseen",
                 {{-1, {}, {}, {}}, {0, {A}, {}, {}}, {12, {A}, {A}, {}}, {13, {A}, {A}, {}}}},
        Timeline{"VisibleWhenFirstListed",
                 {{-1, {C}, {C}, {}},
                  {0, {A, C}, {A, C}, {A}},
                  {4.999, {A, C}, {A, C}, {A}},
                  {5, {A, C}, {A, C}, {}}}},
        Timeline{
            "AreaChangeKeepsPendingWindows",
            {{-1, {}, {}, {}}, {0, {A}, {}, {}}, {1, {A}, {A}, {A}, moreArea}, {2, {A}, {A}, {A}, moreArea}}},
        Timeline{
            "FrameChangeResets",
            {{-1, {}, {}, {}}, {0, {A}, {}, {}}, {1, {A}, {A}, {}, moved}, {2, {A, B}, {A, B}, {B}, moved}}},
        Timeline{"IdentifierChangeResets",
                 {{-1, {}, {}, {}}, {0, {A}, {A}, {A}}, {1, {A}, {A}, {}, other}, {2, {A}, {A}, {}, other}}},
        Timeline{"FinishedWindowIsNotRoutedAgain",
                 {{-1, {}, {}, {}},
                  {0, {A, B}, {A, B}, {A, B}, home, {A}},
                  {1, {A, B}, {A, B}, {B}, home, {C}},
                  {2, {A, B}, {A, B}, {B}}}},
        Timeline{"VanishedWindowIsNewAgain",
                 {{-1, {}, {}, {}},
                  {0, {A}, {A}, {A}, home, {A}},
                  {1, {}, {}, {}},
                  {20, {A}, {}, {}},
                  {31.5, {A}, {A}, {A}},
                  {32, {A}, {A}, {}}}},
        Timeline{"VanishedPendingWindowLosesItsTime",
                 {{-1, {}, {}, {}},
                  {0, {A}, {A}, {A}},
                  {1, {}, {}, {}},
                  {2, {A}, {A}, {A}},
                  {6.5, {A}, {A}, {A}}}}),
    [](const testing::TestParamInfo<Timeline>& info) { return std::string(info.param.name); });

} // namespace
