// The Qt platform a start chooses: xcb wherever an X display opens (also in a Wayland session), offscreen
// for what needs no screen, the user's own choice untouched, and one line where no display is there.
#include "Core/PlatformChoice.h"

#include <gtest/gtest.h>

using lumaro::PlatformChoice;

namespace {

// Runs a table of starts through PlatformChoice::choose, handing it a callback that says whether a
// display opens. Each row checks three things: the arguments chosen, the failure line, and whether
// the callback was asked at all. A choice with neither arguments nor a failure leaves the user's
// own platform in force.
TEST(PlatformChoice, ByDisplayModeAndTheUsersChoice) {
    using Start = PlatformChoice::Start;
    // Has to come back exactly as given, without a display being tried.
    const std::vector<std::string> screens{"-platform", "offscreen:configfile=/s.json"};
    const std::vector<std::string> xcb{"-platform", "xcb"};
    const std::vector<std::string> offscreen{"-platform", "offscreen"};
    const std::string noDisplay = "Lumaro needs an X display: DISPLAY is not set.";
    const std::string wayland = "Lumaro needs an X display: DISPLAY is not set (Wayland windows are not "
                                "supported; XWayland provides an X display).";
    struct Row {
        const char* name;
        Start start;
        // The callback's answer. It is true even in rows that expect no question, so there only
        // the record of calls shows a needless attempt.
        bool opens;
        PlatformChoice expected;
        bool asked;
    };
    // On ":7", which does not open, a plain start fails with that name in its message, while the
    // access check falls back to offscreen; both ask first. A platform set by the user, through
    // the variable or either spelling of the argument, wins even with ":0" present.
    const Row rows[] = {
        {"an X session", {{"Lumaro"}, "", ":0", "", {}, false}, true, {xcb, {}}, true},
        {"XWayland in a Wayland session",
         {{"Lumaro"}, "", ":0", "wayland-0", {}, false},
         true,
         {xcb, {}},
         true},
        {"a Wayland session without XWayland",
         {{"Lumaro"}, "", "", "wayland-0", {}, false},
         true,
         {{}, wayland},
         false},
        {"a self-check without any display",
         {{"Lumaro", "--verify-displays"}, "", "", "", {}, false},
         true,
         {{}, noDisplay},
         false},
        {"an X display that does not open",
         {{"Lumaro"}, "", ":7", "", {}, false},
         false,
         {{}, "Lumaro cannot open the X display :7."},
         true},
        {"the access check without any display",
         {{"Lumaro", "--verify-access"}, "", "", "", {}, true},
         true,
         {offscreen, {}},
         false},
        {"the access check on a display that does not open",
         {{"Lumaro"}, "", ":7", "wayland-0", {}, true},
         false,
         {offscreen, {}},
         true},
        {"the access check on an X display", {{"Lumaro"}, "", ":0", "", {}, true}, true, {xcb, {}}, true},
        {"a screen file", {{"Lumaro"}, "", ":0", "wayland-0", screens, false}, true, {screens, {}}, false},
        {"the user's QT_QPA_PLATFORM",
         {{"Lumaro"}, "wayland", ":0", "wayland-0", {}, false},
         true,
         {},
         false},
        {"the user's -platform", {{"Lumaro", "-platform", "vnc"}, "", "", "", {}, false}, true, {}, false},
        {"the user's --platform", {{"Lumaro", "--platform", "vnc"}, "", "", "", {}, false}, true, {}, false},
    };
    for (const Row& row : rows) {
        std::vector<std::string> asked;
        const auto choice = PlatformChoice::choose(row.start, [&](const std::string& display) {
            asked.push_back(display);
            return row.opens;
        });
        EXPECT_EQ(choice.arguments, row.expected.arguments) << row.name;
        EXPECT_EQ(choice.failure, row.expected.failure) << row.name;
        // Comparing the whole list also catches a second attempt or a wrong name: for ":0" exactly
        // one entry, ":0", is expected.
        EXPECT_EQ(asked, row.asked ? std::vector<std::string>{row.start.display} : std::vector<std::string>{})
            << row.name;
    }
}

} // namespace
