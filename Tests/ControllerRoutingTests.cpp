// The controller's routing of new test-app windows on an in-memory desktop: start-up, pause and choice.
#include "Core/Controller.h"
#include "Fakes/FakeDesktop.h"
#include "Fakes/FakeDisplaySource.h"
#include "Fakes/ThreadSafeTrust.h"
#include "HomeFolder.h"
#include "Qt/Defaults.h"
#include "Support/ControllerLaunch.h"
#include "Support/EventLoop.h"
#include "Support/TestSupport.h"
#include "Support/TwoScreenDesktop.h"
#include "Support/TwoScreens.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace lumaro;
using lumaro::test::builtin;
using lumaro::test::builtinId;
using lumaro::test::external;
using lumaro::test::externalId;
using lumaro::test::FakeDisplaySource;
using lumaro::test::runFor;
using lumaro::test::ScopedEnv;
using lumaro::test::TempDir;
using lumaro::test::waitFor;

namespace {

// Above the kernel's largest process id: /proc knows no such process, only the fake apps do.
constexpr int32_t emulator = 4194305;
// Where a new window opens. A frame still equal to this one means that it was not moved.
const Rect start{100, 100, 400, 300};

// The base class brings the two displays, the in-memory desktop and a temporary home. A test
// writes its settings first and then launches, because the controller restores them at start-up.
class ControllerRoutingTest : public testing::Test, protected test::TwoScreenDesktop {
protected:
    void SetUp() override {
        app(emulator, "emulator", "/opt/sdk/emulator/emulator");
        // The user's own work: a window list is never empty.
        desktop.add({.pid = 6, .number = 100, .frame = {0, 0, 1000, 800}});
    }

    std::unique_ptr<Controller> launch(std::vector<std::string> switches = {}) {
        return test::launchController(std::move(switches), displays, desktop, trust);
    }

    // The window must exist: the result of the search is used without a check.
    Rect frame(int64_t number) const { return desktop.find(number)->frame; }

    // Base classes are built before members, so the temporary home exists by now. With HOME
    // pointing there, Defaults does not touch the user's settings.
    ScopedEnv homeEnv{"HOME", home.path().string()};
    ScopedEnv language{"LANGUAGE", "en_GB"};
};

TEST_F(ControllerRoutingTest, ANewTestAppWindowGoesToTheRestoredDisplay) {
    Defaults("app.lumaro.Lumaro").set("selectedDisplayUUID", externalId);
    auto controller = launch();
    NativeWindows& native = controller->nativeWindows();
    ASSERT_TRUE(native.watch);
    const Rect area{1524, 12, 1896, 1056};
    EXPECT_EQ(native.target(), area);
    EXPECT_EQ(native.displayID(), externalId);
    // The window may be added only once the watcher is active, since windows it finds at its start
    // stay where they are.
    ASSERT_TRUE(waitFor([&] { return native.watch->active(); })) << "the watcher starts with the application";

    desktop.add({.pid = emulator, .number = 1, .frame = start});
    ASSERT_TRUE(waitFor([&] { return native.watch->placed() == 1; }));
    // Centred in the area with its size kept: 1524 + (1896 - 400) / 2 = 2272 and 12 + (1056 - 300)
    // / 2 = 390.
    EXPECT_EQ(frame(1), (Rect{2272, 390, 400, 300}));
}

TEST_F(ControllerRoutingTest, PausedRoutingMovesNothingUntilSwitchedOnAgain) {
    Defaults("app.lumaro.Lumaro").set("selectedDisplayUUID", externalId);
    Defaults("app.lumaro.Lumaro").set("pauseRouting", true);
    auto controller = launch();
    WindowWatch& watch = *controller->nativeWindows().watch;
    desktop.add({.pid = emulator, .number = 1, .frame = start});
    // That nothing moves cannot be waited for, so the event loop runs for 1.2 s to give a wrong
    // move time to show.
    runFor(1.2);
    EXPECT_EQ(frame(1), start);
    EXPECT_FALSE(watch.active());

    // The menu switch also clears the stored pause, so the choice holds for the next launch.
    controller->menu().changeAutomatic(true);
    EXPECT_FALSE(Defaults("app.lumaro.Lumaro").flag("pauseRouting"));
    ASSERT_TRUE(waitFor([&] { return watch.active(); }));
    desktop.add({.pid = emulator, .number = 2, .frame = {600, 100, 400, 300}});
    // Window 2 is new to the restarted watcher and moves. Once it has, the watcher has
    // demonstrably worked, and window 1 staying put means something.
    ASSERT_TRUE(waitFor([&] { return frame(2) != Rect{600, 100, 400, 300}; }));
    EXPECT_EQ(frame(1), start) << "it was there when routing came back on";

    controller->menu().changeAutomatic(false);
    EXPECT_FALSE(watch.active()) << "switching restarts the watcher";
    desktop.add({.pid = emulator, .number = 3, .frame = {100, 500, 400, 300}});
    runFor(1.2);
    EXPECT_EQ(frame(3), (Rect{100, 500, 400, 300}));
}

TEST_F(ControllerRoutingTest, ChoosingAnotherDisplayRestartsTheWatcherOnIt) {
    Defaults("app.lumaro.Lumaro").set("selectedDisplayUUID", externalId);
    auto controller = launch();
    WindowWatch& watch = *controller->nativeWindows().watch;
    ASSERT_TRUE(waitFor([&] { return watch.active(); }));
    controller->select(builtinId);
    // Choosing stops the watcher at once and it comes back only as the event loop runs, hence the
    // wait before the window is added.
    EXPECT_FALSE(watch.active());
    ASSERT_TRUE(waitFor([&] { return watch.active(); }));
    // Opens at x 1600, inside the area of the display used before, so it has to cross to the other
    // one to pass.
    desktop.add({.pid = emulator, .number = 1, .frame = {1600, 100, 400, 300}});
    ASSERT_TRUE(waitFor([&] { return frame(1) != Rect{1600, 100, 400, 300}; }));
    EXPECT_EQ(frame(1), (Rect{556, 357, 400, 300})) << "centred in the built-in display's area";
}

TEST_F(ControllerRoutingTest, TheBridgeCheckDoesNotWatch) {
    // The watcher object exists in this mode as well; it is just not started, so a new window
    // stays where it opened.
    auto controller = launch({"--check-bridge"});
    desktop.add({.pid = emulator, .number = 1, .frame = start});
    runFor(1.2);
    EXPECT_FALSE(controller->nativeWindows().watch->active());
    EXPECT_EQ(frame(1), start);
}

} // namespace
