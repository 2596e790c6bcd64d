// The new-window watcher on the in-memory desktop and virtual time: what it routes, skips and finishes.
#include "Inventory/WindowWatch.h"
#include "Support/DesktopFixture.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>

// POSIX leaves the declaration of this variable to the program; the test that spawns a real
// process hands it on as the child's environment.
extern char** environ;

namespace lumaro {
namespace {

using test::DesktopFixture;

const Rect display{1920, 0, 1920, 1080};
// The display inset by 12 points on all sides: 1920 + 12 = 1932, and 1920 − 24 = 1896 by 1080 − 24
// = 1056. Centring a 400 × 300 window here gives x = 1932 + (1896 − 400) / 2 = 2680 and y = 12 +
// (1056 − 300) / 2 = 390.
const Rect area{1932, 12, 1896, 1056};
// Lies wholly left of the display, since 100 + 400 = 500 is below 1920, so a window still at this
// frame has not been routed.
const Rect start{100, 100, 400, 300};
// Where a 400 × 300 window lands in the area.
const Rect centred{2680, 390, 400, 300};

// Above the kernel's largest process id, so /proc knows none of them and only the fake apps describe them.
constexpr int32_t emulator = 4194305;
constexpr int32_t editor = 4194306;
constexpr int32_t simulator = 4194307;
constexpr int32_t hub = 4194308;

// Runs the watcher against fake apps and windows on a loop whose time advances only through
// runFor. A test calls restart() first, then opens windows, then runs polls; a window opened
// before the restart counts as already there. The desktop fixture is declared before the watcher
// because the watcher is built on its services and loop, and so is also destroyed after it.
class WindowWatchTest : public testing::Test {
protected:
    void SetUp() override {
        f.loop.quiet = [this] { return watch.inventory().idle(); };
        f.trust.all();
        // Reads the fixture's member at call time, so a test pauses, resumes or changes routing
        // just by assigning to it.
        watch.destination = [this] { return destination; };
        // Registered without a bundle identifier, which decides its fate when access is limited to
        // selected identifiers.
        f.app(emulator, "emulator", "/opt/sdk/emulator/emulator");
        f.app(editor, "Editor", "/usr/bin/editor");
        f.app(simulator, "Simulator", "/Applications/Simulator.app/Contents/MacOS/Simulator",
              "com.apple.iphonesimulator");
        // The identifier is spelled in unusual case on purpose, so that recognising the hub has to
        // ignore case.
        f.app(hub, "Devices", "/Applications/Devices.app/Contents/MacOS/Devices", "COM.Apple.dt.Devices");
        // An empty window list counts as no list at all: the user's own work is always there.
        f.desktop.add({.pid = editor, .number = 100, .frame = {0, 0, 1000, 800}});
    }

    /// Restarts the watcher and runs its first poll.
    void restart() {
        watch.restart();
        // Long enough for the first poll but far short of the interval, so the second poll does
        // not run yet.
        f.loop.runFor(0.01);
    }
    /// Runs `count` more polls.
    void polls(int count = 1) { f.loop.runFor(count * WindowWatch::interval); }

    void open(int32_t pid, int64_t number, Rect frame = start) {
        f.desktop.add({.pid = pid, .number = number, .frame = frame});
    }
    // The window must still be on the fake desktop, as the result of find is dereferenced
    // directly.
    Rect frame(int64_t number) const { return f.desktop.find(number)->frame; }

    DesktopFixture f;
    std::optional<WatchDestination> destination = WatchDestination{"AI", display, area};
    WindowWatch watch{f.services, f.loop};
};

TEST_F(WindowWatchTest, TheFirstPollOnlyRecordsWhatExists) {
    open(emulator, 1);
    restart();
    polls(4);
    EXPECT_EQ(frame(1), start);
    EXPECT_TRUE(watch.active());
    EXPECT_EQ(watch.placed(), 0);
}

// Placement is one-time: a window that was routed is finished, and a later change of its frame is
// left to the user.
TEST_F(WindowWatchTest, ANewWindowOfATestAppIsPlacedOnceAndNotMovedBack) {
    restart();
    open(emulator, 1);
    polls();
    EXPECT_EQ(frame(1), centred);
    EXPECT_EQ(watch.placed(), 1);

    f.desktop.update(1, [](FakeWindow& w) { w.frame = start; }); // the user drags it away
    polls(3);
    EXPECT_EQ(frame(1), start);
    EXPECT_EQ(watch.placed(), 1);
}

TEST_F(WindowWatchTest, WindowsOfOtherAppsStayWhereTheyAre) {
    restart();
    open(editor, 1);
    polls(3);
    EXPECT_EQ(frame(1), start);
    EXPECT_EQ(watch.placed(), 0);
}

TEST_F(WindowWatchTest, AWindowAlreadyInTheAreaIsFinishedWithoutAMove) {
    restart();
    // Spans 2000 to 2400 and 100 to 400, well within the area, but away from the centred position,
    // so a needless move would show.
    const Rect inside{2000, 100, 400, 300};
    open(emulator, 1, inside);
    polls();
    EXPECT_EQ(frame(1), inside);
    // Takes the window out of the area. Had the watcher merely skipped it instead of finishing it,
    // the next polls would route it now.
    f.desktop.update(1, [](FakeWindow& w) { w.frame = start; });
    polls(3);
    EXPECT_EQ(frame(1), start) << "finished: not routed later";
    EXPECT_EQ(watch.placed(), 0);
}

// Both windows share process and frame, so they cannot be told apart by these. Neither may be
// moved, yet neither is finished: once window 2 is gone, window 1 is unambiguous and the next poll
// places it.
TEST_F(WindowWatchTest, TwinWindowsAreSkippedUntilOneOfThemGoes) {
    restart();
    open(emulator, 1);
    open(emulator, 2);
    polls(3);
    EXPECT_EQ(frame(1), start);
    EXPECT_EQ(frame(2), start);
    f.desktop.remove(2);
    polls();
    EXPECT_EQ(frame(1), centred) << "skipped windows stay pending";
}

TEST_F(WindowWatchTest, PausedRoutingMovesNothingAndWindowsOfThePauseStayAfterwards) {
    // Cleared before the restart, so the watcher has no destination from its first poll on.
    destination.reset();
    restart();
    open(emulator, 1);
    polls(2);
    EXPECT_FALSE(watch.active());
    EXPECT_EQ(frame(1), start);

    // The first poll with a destination again records what exists, just as after a restart. Window
    // 1 is part of that record and therefore is not treated as new.
    destination = WatchDestination{"AI", display, area};
    polls(3);
    EXPECT_TRUE(watch.active());
    EXPECT_EQ(frame(1), start) << "it existed when the destination came back";
}

// Separates two outcomes under selected access: an app with an identifier that is not granted has
// its window finished, and an app without any identifier is skipped.
TEST_F(WindowWatchTest, SelectedAccessFinishesAppsThatAreNotGranted) {
    f.trust.selected({});
    restart();
    open(simulator, 1);
    open(emulator, 2, {100, 500, 400, 300});
    polls();
    EXPECT_EQ(frame(1), start);
    // Changes the granted list but not the kind of access. Windows seen earlier keep their state,
    // so window 1 stays finished although its app is now allowed.
    f.trust.selected({"com.apple.iphonesimulator"}); // the scope stays selected: no reset
    polls(3);
    EXPECT_EQ(frame(1), start) << "finished while not granted";
    EXPECT_EQ(frame(2), (Rect{100, 500, 400, 300})) << "no bundle identifier: skipped, never placed";

    // A new number from the same app, opened after the grant. Its placement shows that the grant
    // took effect and that window 1 stayed put because of its own state.
    open(simulator, 3, {300, 100, 400, 300});
    polls();
    EXPECT_EQ(frame(3), centred);
}

TEST_F(WindowWatchTest, PollsAWindowServerListEvery045SecondsAfterTheLastPoll) {
    int lists = 0;
    f.desktop.onServerList([&] { ++lists; });
    restart();
    EXPECT_EQ(lists, 1);
    // The restart already ran 0.01 s, so this reaches 0.44 s, just short of the interval; the 0.02
    // s below brings it to 0.46 s and past the second poll.
    f.loop.runFor(0.43);
    EXPECT_EQ(lists, 1);
    f.loop.runFor(0.02);
    EXPECT_EQ(lists, 2);

    // A placement with a long confirmation delays the next poll instead of overlapping it.
    open(emulator, 1);
    // Makes the position write end without a clear result, so the placement goes through its
    // confirmation attempts while the window stays out of place.
    f.desktop.failWrite(1, AccessAttribute::position, {AccessError::Kind::cannotComplete, "late"});
    const double before = f.loop.now();
    f.loop.runFor(WindowWatch::interval + 16 * Inventory::confirmationInterval);
    // Two lists were counted before, so 3 stands for the one new poll. The 1 is the placement's
    // own list, and the rest is one list per confirmation attempt. An overlapping poll would raise
    // the total.
    EXPECT_EQ(lists, 3 + 1 + Inventory::confirmations) << "one poll, its placement, nothing else";
    EXPECT_GT(f.loop.now(), before);
}

TEST_F(WindowWatchTest, AnAreaChangeDuringAPlacementWithdrawsItAndTheNextPollUsesTheNewArea) {
    restart();
    open(emulator, 1);
    const Rect moved{1932, 112, 1896, 956};
    int lists = 0;
    // Installed after the restart, so the counting starts with the next poll: its list is number 1
    // and the placement's is number 2. The area thus changes after the poll chose the window but
    // before anything was written.
    f.desktop.onServerList([&] {
        if (++lists == 2) // the placement's own list, between its two validations
            destination->area = moved;
    });
    polls();
    EXPECT_EQ(frame(1), start);
    polls();
    // Centred in the shorter area: x stays 1932 + (1896 − 400) / 2 = 2680, and y = 112 + (956 −
    // 300) / 2 = 440.
    EXPECT_EQ(frame(1), (Rect{2680, 440, 400, 300}));
    EXPECT_EQ(watch.placed(), 1);
}

// Going from no access to all access starts the record anew. A window opened in between counts as
// already existing, so gaining access does not sweep up windows that are open by then.
TEST_F(WindowWatchTest, ScopeChangeForgetsWindowsSeenBefore) {
    f.trust.none();
    restart();
    open(emulator, 1);
    polls();
    f.trust.all();
    polls(3);
    EXPECT_EQ(frame(1), start);
}

// Follows one hub start from beginHub to endHub. While it runs, the watcher reports itself not
// ready for another and leaves the hub's windows alone, but still routes windows of other test
// apps.
TEST_F(WindowWatchTest, DeviceHubStartHooks) {
    restart();
    EXPECT_TRUE(watch.deviceHubReady(true));
    EXPECT_FALSE(watch.deviceHubReady(false));
    bool interrupted = false;
    // The token ties later calls to this start: it yields the destination while the start runs and
    // nothing once endHub was called with it.
    const int token = watch.beginHub([&] { interrupted = true; });
    EXPECT_FALSE(watch.deviceHubReady(true));
    EXPECT_EQ(watch.hubDestination(token)(), destination);

    open(hub, 1); // the hub's identifier in other letters: still the hub's window
    open(simulator, 2, {100, 500, 400, 300});
    polls();
    EXPECT_EQ(frame(1), start) << "left to the running start";
    // Same result as for a window opened at the usual start frame, because centring depends on the
    // size and not on where the window was.
    EXPECT_EQ(frame(2), (Rect{2680, 390, 400, 300}));

    // Reports success with the hub's main window. It becomes the managed one and raises the count
    // to 2, next to the simulator window placed by the poll.
    watch.endHub(token, WindowKey{hub, 1}, true);
    EXPECT_FALSE(watch.hubRunning());
    EXPECT_EQ(watch.managedMain(), (WindowKey{hub, 1}));
    EXPECT_EQ(watch.placed(), 2);
    EXPECT_EQ(watch.hubDestination(token)(), std::nullopt);

    // A second start left open on purpose: a restart of the watcher has to call its interruption
    // callback.
    watch.beginHub([&] { interrupted = true; });
    restart();
    EXPECT_TRUE(interrupted);
}

TEST_F(WindowWatchTest, AProcessIsRecognisedFromItsExecutableWithoutTheRunningApps) {
    // A real process running from an emulator folder that the running apps do not list.
    test::TempDir folder;
    std::filesystem::create_directories(folder / "sdk/emulator");
    const std::string program = (folder / "sdk/emulator/emulator").string();
    std::filesystem::copy_file("/bin/sleep", program);
    // posix_spawn takes an array of non-const pointers that ends with a null pointer, hence the
    // casts and the last element.
    char* args[] = {const_cast<char*>(program.c_str()), const_cast<char*>("30"), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, args, environ), 0);
    restart();
    // The process id is real here, so /proc can resolve its executable, while the fake desktop has
    // no app for it.
    open(child, 1);
    polls();
    // Ends and reaps the child before the checks, so a failed expectation leaves neither a
    // sleeping process nor a zombie.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(frame(1), centred);
    EXPECT_EQ(f.desktop.appListReads(), 0) << "/proc told enough";
    EXPECT_EQ(f.desktop.appReads(), 0);
}

TEST_F(WindowWatchTest, TheRunningAppsAreListedOnceAPollWhateverTheNumberOfNewWindows) {
    restart();
    // Odd numbers go to the editor and even ones to the simulator. The x positions run from 100 to
    // 600, so no two windows are twins and all six are judged on their own.
    for (int64_t number = 1; number <= 6; ++number)
        open(number % 2 ? editor : simulator, number, {100.0 * number, 100, 400, 300});
    // Taken after the restart, so reads made by the first poll are left out of the count.
    const int before = f.desktop.appListReads();
    polls();
    EXPECT_EQ(f.desktop.appListReads(), before + 1);
    EXPECT_EQ(f.desktop.appReads(), 0) << "never one process at a time";
    polls();
    EXPECT_EQ(f.desktop.appListReads(), before + 2) << "the next poll reads afresh";
}

} // namespace
} // namespace lumaro
