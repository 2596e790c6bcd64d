// The desktop services against a real X server with openbox: list order, frames, moves, focus and state.
#include "ServerWindow.h"
#include "Support/RunningProgram.h"
#include "Support/TestSupport.h"
#include "Support/TestWindowProcess.h"
#include "X11/X11Desktop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <thread>

namespace lumaro {
namespace {

using test::TestWindowProcess;

// Holds an open desktop for each test and reads a window in two independent ways, through the
// window server's list and through the accessibility service, so that tests can require both to
// agree.
class X11DesktopTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "x11 tests run under Tests/x11-desktop";
        desktop = X11Desktop::open();
        ASSERT_TRUE(desktop);
    }

    // Fetches a new list on each call, so it can be polled for changes. A failed list and a window
    // that is not in it give the same empty answer.
    std::optional<WindowInfo> entry(uint32_t window) const {
        const auto list = desktop->windowServer().windows();
        if (list)
            for (const WindowInfo& info : *list)
                if (info.number == window)
                    return info;
        return std::nullopt;
    }

    // Puts the frame together from two separate reads, each with a limit of 1 s, and gives nothing
    // unless both succeed. The element names process and window, so a wrong pairing gives no frame
    // either.
    std::optional<Rect> accessFrame(int32_t pid, uint32_t window) const {
        const AccessElement element{pid, window, 1.0};
        const auto position = desktop->accessibility().read(element, AccessAttribute::position);
        const auto size = desktop->accessibility().read(element, AccessAttribute::size);
        if (!position || !size)
            return std::nullopt;
        const Point p = std::get<Point>(*position);
        const Size s = std::get<Size>(*size);
        return Rect{p.x, p.y, s.width, s.height};
    }

    // The window manager acts after our requests; poll the condition, bounded.
    static bool eventually(const std::function<bool()>& condition, double seconds = 3) {
        // The condition is tested before the clock is looked at, so it runs at least once. Between
        // tries the thread sleeps and no Qt events are handled, which is why the activation test
        // waits with an event loop instead.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    // Runs a short command such as xrandr; false when it fails or takes more than 10 s.
    static bool run(std::vector<std::string> command) {
        // The pointers lead into the strings of `command`, which is a copy of the caller's and
        // outlives the spawn. posix_spawnp wants writable char pointers and a null pointer at the
        // end.
        std::vector<char*> argv;
        for (std::string& part : command)
            argv.push_back(part.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        // Returns an error number instead of setting errno, and looks the program up in PATH.
        if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            return false;
        int status = 0;
        // With WNOHANG, waitpid answers 0 while the child runs and its pid once it has ended, so
        // the poll turns true exactly when `status` is filled.
        const bool ended = eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 10);
        if (!ended) {
            // A command that overran its 10 s is killed and then waited for without a limit, so
            // that it does not stay behind as a zombie.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        // A child that was killed by a signal has no exit code, so WIFEXITED is asked before
        // WEXITSTATUS.
        return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // QCoreApplication takes argc by reference and keeps argv, so these members must outlive `app`
    // and stand above it. The name has 15 characters, which with the closing zero fills the 16.
    int argc = 1;
    char name[16] = "X11DesktopTests";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
    // Declared after `app`, so the desktop is destroyed while the application object still exists.
    std::unique_ptr<X11Desktop> desktop;
};

TEST_F(X11DesktopTest, ListsWindowsFrontToBackWithOwnerAndTitle) {
    TestWindowProcess alpha({"--title", "Alpha", "--at", "100,100"});
    TestWindowProcess beta({"--title", "Beta", "--at", "300,200"});
    // Reduces the list to the two windows of this test and keeps their order, so other windows on
    // the desktop do not disturb the comparison. A failed list counts as empty and the poll goes
    // on.
    auto order = [&] {
        std::vector<uint32_t> numbers;
        for (const WindowInfo& info : desktop->windowServer().windows().value_or(std::vector<WindowInfo>{}))
            if (info.number == alpha.window() || info.number == beta.window())
                numbers.push_back(static_cast<uint32_t>(*info.number));
        return numbers;
    };
    EXPECT_TRUE(eventually([&] {
        return order() == std::vector<uint32_t>{beta.window(), alpha.window()};
    })) << "the window mapped last lies on top";

    const auto a = entry(alpha.window());
    ASSERT_TRUE(a);
    EXPECT_EQ(a->pid, alpha.pid());
    EXPECT_EQ(a->name, "Alpha");
    EXPECT_EQ(entry(beta.window())->pid, beta.pid());

    // The command asks for activation and the window manager carries it out later, so the new
    // order is polled and not expected at once.
    ASSERT_EQ(alpha.command("activate " + std::to_string(alpha.window())), "ok");
    EXPECT_TRUE(eventually([&] {
        return order() == std::vector<uint32_t>{alpha.window(), beta.window()};
    })) << "activating raises";
}

TEST_F(X11DesktopTest, ListingAgainFollowsRenamedClosedAndNewWindows) {
    // An optional, so that the process can be ended in the middle of the test. Its window number
    // is kept in `first`, as it is still asked for afterwards.
    std::optional<TestWindowProcess> alpha(std::vector<std::string>{"--title", "Alpha", "--at", "100,100"});
    const uint32_t first = alpha->window();
    ASSERT_TRUE(eventually([&] { return entry(first) && entry(first)->name == "Alpha"; }));

    // Renamed by another client: the list read before must not be what the next one answers.
    ASSERT_TRUE(run({"xprop", "-id", std::to_string(first), "-f", "_NET_WM_NAME", "8u", "-set",
                     "_NET_WM_NAME", "Renamed"}));
    EXPECT_TRUE(eventually([&] { return entry(first) && entry(first)->name == "Renamed"; }));

    TestWindowProcess beta({"--title", "Beta", "--at", "300,200"});
    EXPECT_TRUE(eventually([&] { return entry(beta.window()).has_value(); }));
    alpha.reset();
    EXPECT_TRUE(eventually([&] { return !entry(first).has_value(); })) << "a closed window leaves the list";
    // Beta has to remain: the closing of one window must not drop the others, which a list emptied
    // by mistake would do while still passing the check before.
    EXPECT_TRUE(entry(beta.window()));
}

/// A window that names a wrong owner or none, as any client may.
struct OwnerCase {
    // Also the name of the test instance, for which googletest allows only letters, digits and
    // underscores.
    std::string name;
    std::vector<std::string> arguments;
};

// googletest finds this function through the argument's namespace and uses it in its messages;
// without it the case would be printed as raw bytes.
void PrintTo(const OwnerCase& c, std::ostream* out) {
    *out << c.name;
}

class X11OwnerTest : public X11DesktopTest, public testing::WithParamInterface<OwnerCase> {};

// Whatever the window claims, its process has to come out in four places: the list, the query for
// one window, the frontmost application and the accessibility element. With "--pid 1" the window
// names process 1, and the expected owner is still the test process.
TEST_P(X11OwnerTest, TheOwnerIsTheProcessBehindTheWindowsConnection) {
    std::vector<std::string> arguments{"--title", "Owned", "--at", "200,150"};
    arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    TestWindowProcess process(arguments);
    const auto listed = entry(process.window());
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->pid, process.pid()) << "the window list";
    EXPECT_EQ(desktop->windowServer().window(process.window())->pid, process.pid()) << "one window";

    // The window has to be active before `frontmost` and `active` can be checked, so the wait that
    // follows also prepares the application entry read after it.
    ASSERT_EQ(process.command("activate " + std::to_string(process.window())), "ok");
    EXPECT_TRUE(eventually([&] { return desktop->runningApps().frontmost() == process.pid(); }))
        << "the frontmost application";
    const auto app = desktop->runningApps().app(process.pid());
    ASSERT_TRUE(app);
    EXPECT_TRUE(app->active);
    EXPECT_TRUE(app->regular);
    EXPECT_EQ(app->name, "lumaro-testwindow");
    // An element is accepted only with the process it belongs to, so a successful read here
    // confirms the owner a further time.
    EXPECT_TRUE(desktop->accessibility().read({process.pid(), process.window(), 1.0}, AccessAttribute::title))
        << "addressable as a window of its owner";
}

INSTANTIATE_TEST_SUITE_P(Owners, X11OwnerTest,
                         testing::Values(OwnerCase{"NamesItself", {}},
                                         OwnerCase{"NamesNone", {"--pid", "none"}},
                                         OwnerCase{"NamesAnother", {"--pid", "1"}}),
                         [](const auto& info) { return info.param.name; });

// Unlike the test window, this program takes no commands and reports no window number. The window
// is found by its title, and xdotool activates it from outside.
TEST_F(X11DesktopTest, AnOlderProgramWithoutOwnerOrUtf8TitleIsListedOwnedAndFrontmost) {
    // xmessage writes neither _NET_WM_PID nor _NET_WM_NAME, only WM_NAME of type STRING.
    test::RunningProgram xmessage(
        {"xmessage", "-name", "lumaro-xmessage", "-title", "Plain xmessage", "Hello"});
    // Filled inside the poll and used after it: the number found here is what the activation
    // needs.
    std::optional<WindowInfo> listed;
    ASSERT_TRUE(eventually(
        [&] {
            for (const WindowInfo& info :
                 desktop->windowServer().windows().value_or(std::vector<WindowInfo>{}))
                if (info.name == "Plain xmessage")
                    listed = info;
            return listed.has_value();
        },
        5));
    EXPECT_EQ(listed->pid, xmessage.pid());
    ASSERT_TRUE(listed->number);
    ASSERT_TRUE(run({"xdotool", "windowactivate", std::to_string(*listed->number)}));
    EXPECT_TRUE(eventually([&] { return desktop->runningApps().frontmost() == xmessage.pid(); }));
    // Searches the complete list of applications, where the owner test above asks for one process
    // directly.
    const auto apps = desktop->runningApps().apps();
    const auto app =
        std::find_if(apps.begin(), apps.end(), [&](const RunningApp& a) { return a.pid == xmessage.pid(); });
    ASSERT_NE(app, apps.end()) << "a running application";
    // The class part of the window's WM_CLASS; the instance part is what the "-name" argument
    // sets, and it is not what is shown.
    EXPECT_EQ(app->name, "Xmessage");
    EXPECT_TRUE(app->regular);
    EXPECT_TRUE(app->active);
}

/// How a window names itself, and the title read from it.
struct TitleCase {
    // `title` is the expected result in UTF-8, whatever encoding the arguments put into the
    // window's properties.
    std::string name;
    std::vector<std::string> arguments;
    std::string title;
};

void PrintTo(const TitleCase& c, std::ostream* out) {
    *out << c.name;
}

std::string repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

class X11TitleTest : public X11DesktopTest, public testing::WithParamInterface<TitleCase> {};

// The same expectation is held against the window list and the accessibility read, so the two
// cannot decode a title differently.
TEST_P(X11TitleTest, TheTitleComesInItsOwnEncoding) {
    TestWindowProcess process(GetParam().arguments);
    const auto listed = entry(process.window());
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->name, GetParam().title) << "the window list";
    const auto title =
        desktop->accessibility().read({process.pid(), process.window(), 1.0}, AccessAttribute::title);
    ASSERT_TRUE(title);
    EXPECT_EQ(std::get<std::string>(*title), GetParam().title) << "the accessibility stand-in";
}

// The byte E9 is é and C4 is Ä in Latin-1, so those titles have to be converted. FF cannot occur
// in UTF-8 and becomes the replacement character, while the text around it stays. The long title
// has 2 + 3 × 17000 = 51002 bytes, of which 2 + 3 × 1363 = 4091 are expected back, with no broken
// character at the end.
INSTANTIATE_TEST_SUITE_P(
    Titles, X11TitleTest,
    testing::Values(
        TitleCase{"Utf8NetName", {"--title", "Café 日本"}, "Café 日本"},
        // As xdotool's set_window --name writes it.
        TitleCase{"StringNetNameLeavesItToWmName", {"--title", "Plain", "--net-name", "STRING"}, "Plain"},
        TitleCase{"Latin1WmName", {"--title", "Caf\xE9 \xC4", "--net-name", "none"}, "Café Ä"},
        TitleCase{"Utf8WmName",
                  {"--title", "Café 日本", "--net-name", "none", "--wm-name", "UTF8_STRING"},
                  "Café 日本"},
        TitleCase{"CompoundTextWmName",
                  {"--title", "Caf\xE9", "--net-name", "none", "--wm-name", "COMPOUND_TEXT"},
                  "Café"},
        TitleCase{"MalformedUtf8NetName", {"--title", "Bad \xFF end"}, "Bad \uFFFD end"},
        TitleCase{"NoNameAtAll", {"--net-name", "none", "--wm-name", "none"}, ""},
        // 50 KB: the part that is read ends inside a character, which is dropped with the cluster before it.
        TitleCase{"LongTitleCutAtACharacter",
                  {"--title", "xy" + repeated("日", 17000)},
                  "xy" + repeated("日", 1363)}),
    [](const auto& info) { return info.param.name; });

TEST_F(X11DesktopTest, ATitleSetByXdotoolIsRead) {
    TestWindowProcess process({"--title", "Before"});
    ASSERT_TRUE(
        run({"xdotool", "set_window", "--name", "Named by xdotool", std::to_string(process.window())}));
    EXPECT_TRUE(eventually(
        [&] { return entry(process.window()) && entry(process.window())->name == "Named by xdotool"; }));
}

TEST_F(X11DesktopTest, FramesAreOuterFramesAndBothSourcesAgree) {
    // "--window" starts the next window, so this makes three: an ordinary one, one on the second
    // monitor and a dialog. The sizes given are those of the client area, without the decoration.
    TestWindowProcess process({"--size", "400x300", "--at", "100,100", "--window", "--size", "300x200",
                               "--at", "2100,50", "--window", "--type", "dialog", "--size", "250x180", "--at",
                               "600,500"});
    for (uint32_t window : process.windows()) {
        SCOPED_TRACE(window);
        const Rect outer = process.frameOf(window);
        const auto info = entry(window);
        ASSERT_TRUE(info && info->frame);
        EXPECT_EQ(*info->frame, outer) << "the frame includes the decoration";
        EXPECT_EQ(accessFrame(process.pid(), window), outer);
        // The bound is the dialog's client area, 250 by 180, or 45000 square pixels, so for the
        // dialog it holds only if the decoration is counted in.
        EXPECT_GT(outer.width * outer.height, 250.0 * 180) << "decoration adds to the client's size";
    }
    EXPECT_EQ(process.frame(1).x, 2100) << "placed on the second monitor";
}

// Root coordinates start at the left edge of the whole X screen, desktop coordinates at the
// primary monitor. With the primary monitor at root x = 1920 the two differ, and reading, writing
// and the pointer all have to convert.
TEST_F(X11DesktopTest, DesktopCoordinatesStartAtThePrimaryMonitor) {
    // With no monitor marked primary the first one is, as Qt decides: put it to the right of the other.
    ASSERT_TRUE(run({"xrandr", "--delmonitor", "eDP-1"}));
    ASSERT_TRUE(run({"xrandr", "--delmonitor", "HDMI-1"}));
    // Created first and thereby the first monitor, but placed at x = 1920; the one created next
    // takes x = 0 and so lies to its left.
    ASSERT_TRUE(run({"xrandr", "--setmonitor", "eDP-1", "1920/300x1080/200+1920+0", "screen"}));
    ASSERT_TRUE(run({"xrandr", "--setmonitor", "HDMI-1", "1920/500x1080/300+0+0", "none"}));
    TestWindowProcess process({"--at", "2000,100"});
    const int32_t pid = process.pid();
    const uint32_t window = process.window();
    Rect root = process.frameOf(window);
    ASSERT_EQ(root.x, 2000);
    // Root x 2000 less the primary monitor's 1920 gives 80; y stays 100, as both monitors begin at
    // 0.
    const Rect desktopFrame{80, 100, root.width, root.height};
    EXPECT_EQ(entry(window)->frame, desktopFrame);
    EXPECT_EQ(accessFrame(pid, window), desktopFrame);

    // Negative x is legal and means left of the primary monitor: -1900 + 1920 = 20 in root
    // coordinates, as the next check finds.
    ASSERT_EQ(desktop->accessibility().write({pid, window, 1}, AccessAttribute::position, Point{-1900, 10}),
              std::nullopt);
    EXPECT_EQ(process.frameOf(window), (Rect{20, 10, root.width, root.height})) << "onto the left monitor";
    EXPECT_EQ(entry(window)->frame, (Rect{-1900, 10, root.width, root.height}));

    // The warp is given in root coordinates, so 1920,0 is the primary monitor's corner and has to
    // read as the desktop's origin.
    ASSERT_EQ(process.command("warp 1920 0"), "ok");
    EXPECT_EQ(desktop->pointer().location(), (Point{0, 0}));
}

// Runs four writes in a row on one window and compares three views of the frame after each: the
// server list, the accessibility read and the window's own process.
TEST_F(X11DesktopTest, MovesWriteTheOuterFrameAndBothSourcesFollow) {
    TestWindowProcess process({"--size", "400x300", "--at", "100,100"});
    const int32_t pid = process.pid();
    const uint32_t window = process.window();
    const AccessElement element{pid, window, 0.5};
    // Goes through ServerWindow, so the key made of process and window is checked along with the
    // frame.
    auto serverFrame = [&]() -> std::optional<Rect> {
        const auto list = ServerWindow::list(desktop->windowServer());
        if (list)
            for (const ServerWindow& w : *list)
                if (w.key == WindowKey{pid, window})
                    return w.frame;
        return std::nullopt;
    };
    // An expected width of 0 means that the step leaves the size alone; the loop then fills in the
    // size from before the step.
    struct Step {
        const char* name;
        AccessAttribute attribute;
        AccessValue value;
        Rect expected;
    };
    // The steps build on one another: position steps keep the size and size steps keep the
    // position. The sizes are those of the outer frame, so 320 by 240 includes the decoration.
    // 40.7 and 60.2 are rounded down to 40 and 60.
    const Step steps[] = {
        {"ToSecondMonitor", AccessAttribute::position, Point{2200, 150}, {2200, 150, 0, 0}},
        {"Shrink", AccessAttribute::size, Size{320, 240}, {2200, 150, 320, 240}},
        {"FractionalPositionFloored", AccessAttribute::position, Point{40.7, 60.2}, {40, 60, 320, 240}},
        {"Grow", AccessAttribute::size, Size{640, 480}, {40, 60, 640, 480}},
    };
    ASSERT_TRUE(serverFrame());
    Rect before = *serverFrame();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        Rect expected = step.expected;
        if (expected.width == 0) {
            expected.width = before.width;
            expected.height = before.height;
        }
        // An empty result means success. The frames are compared right away, without `eventually`,
        // because `write` has to return after the change and not before.
        ASSERT_EQ(desktop->accessibility().write(element, step.attribute, step.value), std::nullopt);
        EXPECT_EQ(serverFrame(), expected) << "the write has landed when it returns";
        EXPECT_EQ(accessFrame(pid, window), expected);
        EXPECT_EQ(process.frameOf(window), expected);
        // Carries the frame into the next step, so that a position step after a resize expects the
        // new size.
        before = expected;
    }
}

TEST_F(X11DesktopTest, AMoveWaitsForTheWindowManagerWithinItsBound) {
    const char* manager = std::getenv("LUMARO_X11_WM_PID");
    ASSERT_NE(manager, nullptr) << "x11-desktop names its window manager";
    const pid_t wm = static_cast<pid_t>(std::stol(manager));
    // Created while the window manager still runs, because it has to place and decorate the window
    // before it is paused.
    TestWindowProcess process({"--size", "400x300", "--at", "100,100"});
    const int32_t pid = process.pid();
    const uint32_t window = process.window();
    const Rect before = process.frameOf(window);
    // The window manager is paused, so the request stays unanswered until it resumes.
    struct Paused {
        pid_t pid;
        ~Paused() { kill(pid, SIGCONT); }
    } paused{wm};
    ASSERT_EQ(kill(wm, SIGSTOP), 0);

    const auto start = std::chrono::steady_clock::now();
    // The request is sent, but nobody acts on it. The write has to give up after the element's 0.3
    // s with an error, and the frame has to be unchanged.
    const auto unanswered =
        desktop->accessibility().write({pid, window, 0.3}, AccessAttribute::position, Point{2200, 150});
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(unanswered);
    EXPECT_EQ(unanswered->kind, AccessError::Kind::cannotComplete);
    EXPECT_LT(elapsed, 1.0) << "bounded by the element's 0.3 s";
    EXPECT_EQ(process.frameOf(window), before);

    // Resumed while a second write waits: the first request lands first, which is a change but not the
    // frame asked for, so the write goes on waiting until the second one lands.
    std::optional<AccessError> late = AccessError{AccessError::Kind::failure, "not run"};
    // The write blocks until the window has moved, so it runs in a thread while the main thread
    // resumes the manager. `late` starts out as an error, so a write that never ran cannot pass
    // for a success.
    std::thread writer([&] {
        late =
            desktop->accessibility().write({pid, window, 5.0}, AccessAttribute::position, Point{2400, 200});
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the wait is under way meanwhile
    // The manager now finds two requests waiting, 2200,150 from the write that timed out and
    // 2400,200 from this one, and handles them in that order.
    kill(wm, SIGCONT);
    // The join has to come before `late` is read, as the thread writes it.
    writer.join();
    EXPECT_EQ(late, std::nullopt);
    const Rect expected{2400, 200, before.width, before.height};
    EXPECT_EQ(process.frameOf(window), expected) << "the write has landed when it returns";
    EXPECT_EQ(accessFrame(pid, window), expected);
}

// Opens five windows that differ in one property each, then compares the raw entry of the window
// list with the judgement that ServerWindow makes from it.
TEST_F(X11DesktopTest, LayerAndOnScreenFollowTypeStateAndOpacity) {
    TestWindowProcess process({"--title", "Normal", "--window", "--type", "utility", "--window", "--type",
                               "dock", "--size", "300x200", "--window", "--opacity", "0", "--window",
                               "--title", "Minimised"});
    ASSERT_EQ(process.command("iconify " + std::to_string(process.window(4))), "ok");
    // Minimising takes effect some time after the command, and the list used below is read only
    // once, so it has to be complete by then.
    ASSERT_TRUE(eventually([&] { return entry(process.window(4))->onScreen == false; }));

    // The first three values are checked on the WindowInfo, `normal` and `visible` on the
    // ServerWindow record of the same window.
    struct Row {
        const char* name;
        int layer;
        bool onScreen;
        double alpha;
        bool normal;
        bool visible;
    };
    // In the same order as the windows above, since the loop pairs them by index. `visible` needs
    // the ordinary layer, a place on the screen and some opacity together: the utility window
    // fails on its layer 3, the transparent one on alpha 0, the minimised one on `onScreen`.
    const Row rows[] = {
        {"Normal", 0, true, 1.0, true, true},      {"Utility", 3, true, 1.0, false, false},
        {"Dock", 20, true, 1.0, false, false},     {"Transparent", 0, true, 0.0, true, false},
        {"Minimised", 0, false, 1.0, true, false},
    };
    const auto list = ServerWindow::list(desktop->windowServer());
    ASSERT_TRUE(list);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        const auto info = entry(process.window(i));
        ASSERT_TRUE(info);
        EXPECT_EQ(info->layer, row.layer);
        EXPECT_EQ(info->onScreen, row.onScreen);
        // A missing alpha is replaced by -1, which matches no row, so it fails the check instead
        // of passing for transparent.
        EXPECT_NEAR(info->alpha.value_or(-1), row.alpha, 1e-6);
        const auto record = std::find_if(list->begin(), list->end(), [&](const ServerWindow& w) {
            return w.key.number == process.window(i);
        });
        ASSERT_NE(record, list->end());
        EXPECT_EQ(record->normalSizeAndLayer, row.normal);
        EXPECT_EQ(record->visible, row.visible);
    }
}

// A window with the override flag is left alone by the window manager. It shows up in the window
// list, but the accessibility service does not offer it as a window of its application.
TEST_F(X11DesktopTest, PanelsThatBypassTheManagerAreListedButNotAddressable) {
    TestWindowProcess process({"--title", "Normal", "--at", "100,100", "--window", "--override", "--title",
                               "Panel", "--size", "500x400", "--at", "2200,300"});
    const uint32_t panel = process.window(1);
    const auto info = entry(panel);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->pid, process.pid());
    // The frame equals the requested place and size exactly; a decorated window would be larger
    // than the size it asked for.
    EXPECT_EQ(info->frame, (Rect{2200, 300, 500, 400})) << "no decoration";
    EXPECT_EQ(info->layer, 3) << "kept above ordinary windows";
    EXPECT_EQ(info->onScreen, true);
    EXPECT_EQ(desktop->windowServer().window(panel), info) << "the one-window query agrees with the list";

    const auto windows = desktop->accessibility().read(
        AccessElement::application(process.pid()).withTimeout(1), AccessAttribute::windows);
    ASSERT_TRUE(windows);
    // The application is asked for its windows, and the ordinary one is the complete answer; the
    // panel of the same process must not be among them.
    EXPECT_EQ(std::get<std::vector<AccessElement>>(*windows),
              (std::vector<AccessElement>{{process.pid(), process.window(0), 0}}));
}

TEST_F(X11DesktopTest, MinimisedWindowIsReportedAndIsNoMainWindow) {
    TestWindowProcess process({"--title", "First", "--window", "--title", "Second"});
    const AccessElement app = AccessElement::application(process.pid()).withTimeout(1);
    const AccessElement first{process.pid(), process.window(0), 1};
    const AccessElement second{process.pid(), process.window(1), 1};
    // Turns the answer into an optional element, so that "no main window" can be compared, and
    // polled, like any other value.
    auto mainWindow = [&]() -> std::optional<AccessElement> {
        const auto main = desktop->accessibility().read(app, AccessAttribute::mainWindow);
        return main ? std::optional(std::get<AccessElement>(*main)) : std::nullopt;
    };
    ASSERT_EQ(process.command("activate " + std::to_string(process.window(1))), "ok");
    EXPECT_TRUE(eventually([&] { return mainWindow() == second; })) << "the frontmost normal window";

    ASSERT_EQ(process.command("iconify " + std::to_string(process.window(1))), "ok");
    ASSERT_TRUE(eventually([&] {
        const auto minimized = desktop->accessibility().read(second, AccessAttribute::minimized);
        return minimized && std::get<bool>(*minimized);
    }));
    // No further wait: the window already reads as minimised, so the main window has to have
    // passed to the one that is left.
    EXPECT_EQ(mainWindow(), first);
    const auto windows = desktop->accessibility().read(app, AccessAttribute::windows);
    ASSERT_TRUE(windows);
    EXPECT_EQ(std::get<std::vector<AccessElement>>(*windows).size(), 2u) << "minimised windows stay listed";
}

TEST_F(X11DesktopTest, WindowTypeGivesRoleSubroleAndState) {
    // Seven windows, in the order of the table below. Options given before the first "--window"
    // belong to the first one.
    TestWindowProcess process({"--type", "normal", "--window", "--type", "dialog", "--modal", "--window",
                               "--type", "utility", "--window", "--type", "toolbar", "--window", "--type",
                               "splash", "--window", "--fixed", "--window", "--fullscreen"});
    struct Row {
        const char* name;
        const char* subrole;
        bool modal;
        bool fullScreen;
        bool positionSettable;
        bool sizeSettable;
    };
    // Type and state act separately. Utility windows and toolbars share one subrole, and a splash
    // window has none of its own. A fixed size takes away resizing but not moving, while full
    // screen takes away both.
    const Row rows[] = {
        {"Normal", "AXStandardWindow", false, false, true, true},
        {"ModalDialog", "AXDialog", true, false, true, true},
        {"Utility", "AXFloatingWindow", false, false, true, true},
        {"Toolbar", "AXFloatingWindow", false, false, true, true},
        {"Splash", "AXUnknown", false, false, true, true},
        {"FixedSize", "AXStandardWindow", false, false, true, false},
        {"FullScreen", "AXStandardWindow", false, true, false, false},
    };
    Accessibility& access = desktop->accessibility();
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        const AccessElement element{process.pid(), process.window(i), 1};
        EXPECT_EQ(std::get<std::string>(*access.read(element, AccessAttribute::role)), "AXWindow");
        EXPECT_EQ(std::get<std::string>(*access.read(element, AccessAttribute::subrole)), rows[i].subrole);
        EXPECT_EQ(std::get<bool>(*access.read(element, AccessAttribute::modal)), rows[i].modal);
        EXPECT_EQ(std::get<bool>(*access.read(element, AccessAttribute::fullScreen)), rows[i].fullScreen);
        EXPECT_EQ(*access.settable(element, AccessAttribute::position), rows[i].positionSettable);
        EXPECT_EQ(*access.settable(element, AccessAttribute::size), rows[i].sizeSettable);
    }
    // The window number is real and only the process is wrong, so the refusal shows that the
    // number alone does not open a window.
    const auto foreign = access.read({process.pid() + 1, process.window(0), 1}, AccessAttribute::title);
    ASSERT_FALSE(foreign);
    EXPECT_EQ(foreign.error().kind, AccessError::Kind::invalidElement)
        << "an element is bound to its process";
}

TEST_F(X11DesktopTest, ActivationIsReportedWhenFocusMoves) {
    std::vector<std::optional<int32_t>> seen;
    // Subscribed before the first window opens, so that the report about its focus cannot be
    // missed.
    desktop->runningApps().subscribe([&](std::optional<int32_t> pid) { seen.push_back(pid); });
    // Waits inside a nested event loop, because reports arrive through Qt's events. It looks at
    // the latest report only, so others in between, such as an empty one while the focus changes
    // hands, do no harm.
    auto awaitReport = [&](int32_t pid) {
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (!seen.empty() && seen.back() == pid)
                loop.quit();
        });
        limit.start(3000);
        check.start(5);
        loop.exec();
        // The loop ends both on success and when the 3 s are over, so the condition is evaluated
        // once more to tell the two apart.
        return !seen.empty() && seen.back() == pid;
    };
    TestWindowProcess first({"--title", "First"});
    EXPECT_TRUE(awaitReport(first.pid())) << "openbox focuses a new window";
    TestWindowProcess second({"--title", "Second"});
    EXPECT_TRUE(awaitReport(second.pid()));
    // The report and a direct question have to give the same process, so the callback does not run
    // ahead of the state.
    EXPECT_EQ(desktop->runningApps().frontmost(), second.pid());

    ASSERT_EQ(first.command("activate " + std::to_string(first.window())), "ok");
    EXPECT_TRUE(awaitReport(first.pid()));
    EXPECT_EQ(desktop->runningApps().frontmost(), first.pid());
    EXPECT_TRUE(desktop->runningApps().app(first.pid())->active);
    EXPECT_FALSE(desktop->runningApps().app(second.pid())->active);
}

TEST_F(X11DesktopTest, RunningAppsComeFromWindowOwnersWithBundleAndPath) {
    // A copy inside a bundle, named as an emulator is: it must run from anywhere under any name.
    test::TempDir dir;
    // The program lies in a folder of its own name, three levels below "Emu.app", so finding the
    // bundle takes more than a look at the parent folder.
    const auto folder = dir / "Emu.app" / "Contents" / "MacOS" / "emulator";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(LUMARO_TESTWINDOW, folder / "emulator");
    // A temporary stream, closed at the end of the statement, so the file is complete before the
    // program starts.
    std::ofstream(dir / "Emu.app" / "Contents" / "Info.plist")
        << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
           "<string>com.example.Emulator</string></dict></plist>";
    // The second argument names the program to run, here the copy inside the bundle; the next
    // process is started without it and so has no bundle.
    TestWindowProcess emulator({"--class", "Emulator"}, (folder / "emulator").string());
    TestWindowProcess panel({"--type", "utility", "--class", "Panel"});

    const auto app = desktop->runningApps().app(emulator.pid());
    ASSERT_TRUE(app);
    EXPECT_EQ(app->name, "Emulator");
    EXPECT_EQ(app->executable, (folder / "emulator").string());
    EXPECT_EQ(app->bundle, "com.example.Emulator");
    EXPECT_EQ(app->bundlePath, (dir / "Emu.app").string());
    EXPECT_TRUE(app->regular);
    EXPECT_FALSE(app->terminated);
    EXPECT_GT(app->launched.value_or(0), 0);

    // A process whose one window is of the utility type is still listed as an application, but not
    // as a regular one.
    const auto accessory = desktop->runningApps().app(panel.pid());
    ASSERT_TRUE(accessory);
    EXPECT_FALSE(accessory->regular) << "no normal window, no taskbar entry";
    EXPECT_FALSE(accessory->bundle);
    EXPECT_EQ(std::filesystem::path(accessory->executable).filename(), "lumaro-testwindow");

    // Asking for one app gives exactly its entry of the whole list, windowless children of ours included.
    const pid_t quiet = fork();
    if (quiet == 0) {
        execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Has to come before the `kill` at the end: a failed fork gives -1, and a signal sent to -1
    // goes to every process this user may signal.
    ASSERT_GT(quiet, 0);
    const auto all = desktop->runningApps().apps();
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const RunningApp& a) { return a.pid == quiet; }));
    EXPECT_GE(all.size(), 3u);
    // Compares complete entries and not just the process numbers, so the query for one application
    // and the list have to derive each field alike.
    for (const RunningApp& entry : all)
        EXPECT_EQ(desktop->runningApps().app(entry.pid), entry) << entry.pid;
    // Ends the 30 s sleep early and reaps the child, so that it does not appear in a later test's
    // list.
    kill(quiet, SIGKILL);
    waitpid(quiet, nullptr, 0);
}

// Asks for four processes at once, of which one has a usable icon, and then asks for a smaller
// edge to see that another entry is picked.
TEST_F(X11DesktopTest, IconsComeFromTheOwnersWindowInTheSizeThatSuitsTheEdge) {
    TestWindowProcess iconed({"--icon", "1E90FF"});
    // openbox writes its own icon into every window it manages that has none, so these bypass it.
    TestWindowProcess plain({"--override"});
    TestWindowProcess broken({"--override"});
    // Any client may write anything into the property: an entry of no width is refused, not read.
    ASSERT_TRUE(run({"xprop", "-id", std::to_string(broken.window()), "-f", "_NET_WM_ICON", "32c", "-set",
                     "_NET_WM_ICON", "0,16,1,2,3"}));
    // 2147483632, far above the highest process number Linux gives out, so there is no such
    // process.
    const int32_t gone = 0x7ffffff0;
    // Processes without an icon are left out of the result instead of getting an empty picture, so
    // the size tells how many were found.
    const auto icons = desktop->runningApps().icons({iconed.pid(), plain.pid(), broken.pid(), gone}, 30);
    ASSERT_EQ(icons.size(), 1u) << "only the owner of a well-formed icon has one";
    const IconImage& icon = icons.at(iconed.pid());
    ASSERT_EQ(icon.width, 48) << "the smallest entry that reaches 30 pixels";
    ASSERT_EQ(icon.height, 48);
    ASSERT_EQ(icon.argb.size(), 48u * 48u);
    EXPECT_EQ(icon.argb[0], 0xFF1E90FFu);
    // The pixels are stored row by row, so row 24, column 24 of a picture 48 wide is index 24 × 48
    // + 24 = 1176, the middle.
    EXPECT_EQ(icon.argb[24 * 48 + 24], 0xFFFFFFFFu);

    const auto small = desktop->runningApps().icons({iconed.pid()}, 16);
    ASSERT_EQ(small.size(), 1u);
    EXPECT_EQ(small.at(iconed.pid()).width, 16);
    // The small entry has a colour of its own, grey, which shows that it was read as it is and not
    // scaled down from the 48 pixel one.
    EXPECT_EQ(small.at(iconed.pid()).argb[0], 0xFF808080u);
}

TEST_F(X11DesktopTest, PointerInDesktopCoordinates) {
    TestWindowProcess process({});
    // A point on the second monitor. With the first monitor as the primary one at the root's
    // origin, desktop and root coordinates are equal here.
    ASSERT_EQ(process.command("warp 2500 300"), "ok");
    EXPECT_EQ(desktop->pointer().location(), (Point{2500, 300}));
}

// While another client holds a grab, the X server handles no requests of this one. Both a read and
// a write then have to give up in time, and the connection has to be usable afterwards.
TEST_F(X11DesktopTest, ServerThatDoesNotAnswerFailsWithinTheTimeOut) {
    TestWindowProcess process({});
    const AccessElement element{process.pid(), process.window(), 0.12};
    // The answer "grabbed" is awaited before the clock starts, so the measured calls do meet a
    // server that is held.
    ASSERT_EQ(process.command("grab 1500"), "grabbed");
    const auto start = std::chrono::steady_clock::now();
    const auto result = desktop->accessibility().read(element, AccessAttribute::title);
    const auto write = desktop->accessibility().write(element, AccessAttribute::position, Point{10, 10});
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, AccessError::Kind::cannotComplete);
    ASSERT_TRUE(write);
    EXPECT_EQ(write->kind, AccessError::Kind::cannotComplete);
    // Two limits of 0.12 s make 0.24 s. The bound leaves room for a slow machine and is still well
    // below the 1500 given to the grab, so a call that sat the grab out would fail.
    EXPECT_LT(elapsed, 0.6) << "two calls, each bounded by 0.12 s";

    // Waits for the process to report the release. The read after it must succeed even though the
    // two calls before it were given up.
    EXPECT_EQ(process.line(), "released");
    EXPECT_TRUE(desktop->accessibility().read(element, AccessAttribute::title)) << "answers again afterwards";
}

} // namespace
} // namespace lumaro
