// Automatic routing on a real X server with openbox and two monitors: what moves, where, and how fast.
#include "Inventory/WindowWatch.h"
#include "Support/EventLoop.h"
#include "Support/LiveDesktopTest.h"
#include "Support/TestSupport.h"
#include "Support/TestWindowProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <thread>

namespace lumaro {
namespace {

using test::TestWindowProcess;
using test::waitFor;

// Runs WindowWatch against windows of separate test processes and checks which of them it moves.
// The destination callback reads paused and ai at each call, so a test can stop routing by setting
// a flag. Windows started from emulatorProgram are the recognised ones. A test that expects a move
// calls start first, because windows present at the first poll are left alone, and
// expectNothingMoves compares frames before and after a fixed wait.
class WindowWatchX11Test : public test::LiveDesktopTest {
protected:
    void SetUp() override {
        // A fatal failure in the base class returns from that function alone. Without this wrapper
        // the lines below would go on with a fixture that is half set up.
        ASSERT_NO_FATAL_FAILURE(LiveDesktopTest::SetUp());
        watch = std::make_unique<WindowWatch>(*services, loop);
        watch->destination = [this]() -> std::optional<WatchDestination> {
            if (paused)
                return std::nullopt;
            return ai;
        };
        // A copy under an emulator folder is recognised as the Android emulator by its path.
        copyTestWindow(emulatorProgram);
        // The user's own work is always on the desktop.
        openUserWindow();
    }

    void TearDown() override { watch.reset(); }

    void start() {
        watch->restart();
        ASSERT_TRUE(waitFor([&] { return watch->active(); }, 2)) << "the first poll lists the desktop";
    }

    /// Four polls' worth of time pass and none of `processes` moved.
    void expectNothingMoves(std::vector<TestWindowProcess*> processes) {
        std::vector<Rect> before;
        for (TestWindowProcess* p : processes)
            for (std::size_t i = 0; i < p->windows().size(); ++i)
                before.push_back(p->frame(i));
        // The condition never holds, so waitFor uses up its whole time.
        waitFor([] { return false; }, 4 * WindowWatch::interval + 0.2);
        // k runs on across all processes in the order of the first loop, which pairs each frame
        // with its earlier one.
        std::size_t k = 0;
        for (TestWindowProcess* p : processes)
            for (std::size_t i = 0; i < p->windows().size(); ++i)
                EXPECT_EQ(p->frame(i), before[k++]) << "window " << p->window(i);
        EXPECT_EQ(watch->placed(), 0);
    }

    const std::string emulatorProgram = (folder / "sdk/emulator/emulator").string();
    std::unique_ptr<WindowWatch> watch;
    bool paused = false;
};

TEST_F(WindowWatchX11Test, ANewEmulatorWindowMovesCentredAtItsOwnSizeOntoTheAIDisplay) {
    start();
    TestWindowProcess emulator({"--title", "Emulator", "--size", "400x300", "--at", "200,200"},
                               emulatorProgram);
    const auto mapped = std::chrono::steady_clock::now();
    const Rect opened = emulator.frame();
    ASSERT_LT(opened.maxX(), 1920) << "opened on the first monitor";

    ASSERT_TRUE(waitFor([&] { return watch->placed() == 1; }, 3));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - mapped).count();
    EXPECT_LT(seconds, 1.6) << "within a poll or two and the confirmation";
    const Rect placed = emulator.frame();
    EXPECT_EQ(placed.width, opened.width) << "at its own size";
    EXPECT_EQ(placed.height, opened.height);
    // The middle less half the width can end in a half, and floor settles it downwards: 100.5
    // becomes 100.
    EXPECT_EQ(placed.x, std::floor(ai.area.midX() - opened.width / 2)) << "centred";
    EXPECT_EQ(placed.y, std::floor(ai.area.midY() - opened.height / 2));
    EXPECT_TRUE(ai.area.contains(placed));
}

TEST_F(WindowWatchX11Test, WindowsThatExistedUnrecognisedOrAlreadyInPlaceStay) {
    // Opened before start, so the first poll already lists it. The other two come later and stay
    // for different reasons: one is not recognised, one is already inside the area.
    TestWindowProcess earlier({"--title", "Earlier", "--at", "300,300"}, emulatorProgram);
    start();
    TestWindowProcess other({"--title", "Other", "--at", "400,150"});
    TestWindowProcess inside({"--title", "Inside", "--at", "2100,100"}, emulatorProgram);
    ASSERT_TRUE(ai.area.contains(inside.frame()));
    expectNothingMoves({&earlier, &other, &inside});
}

TEST_F(WindowWatchX11Test, NothingMovesWhileRoutingIsPaused) {
    paused = true;
    // restart is called directly because start waits for the watch to become active, which it does
    // not while paused.
    watch->restart();
    TestWindowProcess emulator({"--title", "Emulator", "--at", "200,200"}, emulatorProgram);
    expectNothingMoves({&emulator});
    EXPECT_FALSE(watch->active());
}

TEST_F(WindowWatchX11Test, TwoRecognisedWindowsWithTheSameFrameAreLeftAlone) {
    start();
    TestWindowProcess twins(
        {"--title", "Twin", "--at", "200,200", "--window", "--title", "Twin", "--at", "200,200"},
        emulatorProgram);
    ASSERT_EQ(twins.frame(0), twins.frame(1)) << "the window manager keeps the requested position";
    expectNothingMoves({&twins});
}

} // namespace
} // namespace lumaro
