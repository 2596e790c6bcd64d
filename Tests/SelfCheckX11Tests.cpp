// The built application's self-checks on a real X desktop with three monitors (one built in): the lines
// they print, and the keyboard focus staying with another program's window throughout.
#include "Support/AppProcess.h"
#include "Support/Grandchildren.h"
#include "Support/TestSupport.h"
#include "Support/TestWindowProcess.h"
#include "X11/X11Desktop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

using namespace lumaro;
using lumaro::test::AppProcess;
using lumaro::test::TempDir;
using lumaro::test::TestWindowProcess;

namespace {

// Runs the built application with its --verify options and compares the lines it prints. The
// fixture first makes an editor window of another process the active application; run() then
// starts the application, waits for its end and watches whether the editor stays frontmost. Runs
// within one test share a temporary home, so a later run can find what an earlier one stored, and
// the tests depend on that order.
const std::string app = std::string(LUMARO_BUNDLE_DIR) + "/Contents/MacOS/Lumaro";

class SelfCheckX11Test : public testing::Test {
protected:
    // Each test gets a new fixture and so an empty home. As the first member it is destroyed last,
    // after the editor process and the desktop connection.
    TempDir home;
    std::unique_ptr<X11Desktop> desktop = X11Desktop::open();
    std::unique_ptr<TestWindowProcess> editor;
    /// The active application changed while a check ran.
    bool focusLost = false;

    // A failed ASSERT in SetUp makes gtest skip the test body, so no check runs without an active
    // editor.
    void SetUp() override {
        ASSERT_TRUE(desktop);
        editor = std::make_unique<TestWindowProcess>(
            std::vector<std::string>{"--title", "Editor", "--at", "100,100", "--size", "600x400"});
        ASSERT_EQ(editor->command("activate " + std::to_string(editor->window())), "ok");
        // The window manager handles an activation in its own time, so "ok" does not yet mean that
        // the editor is frontmost; the loop asks again for up to 5 s.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (desktop->runningApps().frontmost() != editor->pid() &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(desktop->runningApps().frontmost(), editor->pid());
    }

    /// Runs the application with `check` to its end (at most 90 s) and returns its standard output's lines.
    /// `during`, when given, is called with the application's process id while it runs.
    std::vector<std::string> run(const std::string& check, std::vector<std::string> more = {},
                                 const std::function<void(int)>& during = {}) {
        const std::string output = (home / (check.substr(2) + ".out")).string();
        more.insert(more.begin(), check);
        AppProcess process(app, more,
                           {{"HOME", home.path().string()},
                            {"XDG_CONFIG_HOME", (home / "config").string()},
                            {"LANGUAGE", "en_GB"},
                            {"LUMARO_SCREENS", ""}},
                           "/dev/null", output);
        EXPECT_TRUE(process.started());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        std::optional<int> status;
        while (!status && std::chrono::steady_clock::now() < deadline) {
            status = process.wait(std::chrono::milliseconds(20));
            if (!status && during)
                during(process.pid());
            if (editor && desktop->runningApps().frontmost() != editor->pid())
                focusLost = true;
        }
        EXPECT_EQ(status, 0) << check << " did not end normally in time";
        std::ifstream in(output);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
};

// Gives 1920 as "1920.0". The ".0" is added as text, so x must be a whole number.
std::string full(double x) {
    std::ostringstream out;
    out << x << ".0";
    return out.str();
}

/// One full run on the monitor whose left edge is at `x`.
std::string fullRun(int x) {
    // The panel of 520 by 588 is centred on a monitor of 1920 by 1080: (1920 - 520) / 2 = 700 and
    // (1080 - 588) / 2 = 246. For x = 1920 the first frame therefore starts at 2620. Sample and
    // initial gap counts vary with timing and match any number, while laterGaps must be 0.
    return "target=\\(" + full(x) + ", 0\\.0, 1920\\.0, 1080\\.0\\) first=Optional\\(\\(" + full(x + 700) +
           ", 246\\.0, 520\\.0, 588\\.0\\)\\) rows=8 samples=\\d+ initialGaps=\\d+ laterGaps=0 "
           "appActivated=false "
           "key=false changed=false moved=false cancelled=false ok=true error=-";
}

TEST_F(SelfCheckX11Test, DisplaysMenuAndDisplaysAgain) {
    const auto displays = run("--verify-displays");
    // Two lines of state, one run cancelled before its first frame, one cancelled after two rows,
    // three full runs and a summary make eight. The ASSERT also guards the fixed indexes below.
    ASSERT_EQ(displays.size(), 8u) << testing::PrintToString(displays);
    EXPECT_EQ(displays[0], "restoredBuiltIn=false");
    EXPECT_EQ(displays[1], "connected=3 statusItem=true");
    EXPECT_EQ(displays[2],
              "target=(0.0, 0.0, 1920.0, 1080.0) first=nil rows=0 samples=0 initialGaps=0 "
              "laterGaps=0 appActivated=false key=false changed=false moved=false cancelled=true "
              "ok=true error=Cancelled");
    EXPECT_TRUE(std::regex_match(
        displays[3],
        std::regex("target=\\(0\\.0, 0\\.0, 1920\\.0, 1080\\.0\\) first=Optional\\(\\(700\\.0, "
                   "246\\.0, 520\\.0, 588\\.0\\)\\) rows=2 samples=\\d+ initialGaps=\\d+ laterGaps=0 "
                   "appActivated=false key=false changed=false moved=false cancelled=true ok=true "
                   "error=Cancelled")))
        << displays[3];
    // The monitors stand side by side, so i = 0, 1 and 2 give left edges at 0, 1920 and 3840.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(std::regex_match(displays[4 + i], std::regex(fullRun(1920 * i)))) << displays[4 + i];
    EXPECT_EQ(displays[7], "completed=3 cancellation=true success=true");

    const auto menu = run("--verify-menu");
    ASSERT_EQ(menu.size(), 4u) << testing::PrintToString(menu);
    // Only the width is fixed; any whole height above 0 passes.
    EXPECT_TRUE(
        std::regex_match(menu[0], std::regex("menu=true selected=true size=\\(332\\.0, [1-9]\\d*\\.0\\)")))
        << menu[0];
    EXPECT_EQ(menu[1], "closed=true countdown=5");
    // The detail holds a line break, so the last line spreads over two.
    EXPECT_EQ(menu[2],
              "normal rows=8 menu=8/8 rows · Target detected detail=Same active app · Pointer still");
    EXPECT_TRUE(
        std::regex_match(menu[3], std::regex("First frame and keyboard focus unverified\\. "
                                             "first=Optional\\(\\(700\\.0, 246\\.0, 520\\.0, 588\\.0\\)\\) "
                                             "samples=\\d+ appActivated=false key=false changed=false "
                                             "moved=false initialGaps=\\d+ laterGaps=0")))
        << menu[3];

    // The menu check stored the built-in display in the checks' own defaults, and only there.
    const auto again = run("--verify-displays");
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(again[0], "restoredBuiltIn=true");
    EXPECT_FALSE(std::filesystem::exists(home / "config" / "Lumaro" / "app.lumaro.Lumaro.ini"));

    EXPECT_FALSE(focusLost) << "another application took the focus during a check";
}

} // namespace

namespace {

TEST_F(SelfCheckX11Test, FocusMovingBetweenTwoWindowsOfTheAppIsNoSwitch) {
    // An editor with two windows; the window manager reports no active window for a moment whenever the
    // focus moves from one to the other.
    editor = std::make_unique<TestWindowProcess>(
        std::vector<std::string>{"--title", "Editor", "--at", "100,100", "--size", "600x400", "--window",
                                 "--title", "Editor 2", "--at", "800,100", "--size", "600x400"});
    ASSERT_EQ(editor->command("activate " + std::to_string(editor->window(0))), "ok");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (desktop->runningApps().frontmost() != editor->pid() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(desktop->runningApps().frontmost(), editor->pid());
    std::thread user([&] {
        // After the countdown, while the rows fill: to the other window and back.
        std::this_thread::sleep_for(std::chrono::seconds(8));
        editor->command("activate " + std::to_string(editor->window(1)));
        std::this_thread::sleep_for(std::chrono::seconds(2));
        editor->command("activate " + std::to_string(editor->window(0)));
    });
    const auto menu = run("--verify-menu");
    user.join();
    ASSERT_EQ(menu.size(), 4u) << testing::PrintToString(menu);
    EXPECT_EQ(menu[2],
              "normal rows=8 menu=8/8 rows · Target detected detail=Same active app · Pointer still");
}

TEST_F(SelfCheckX11Test, WithoutFrontmostAppTheHeadlineAndTheDetailAgree) {
    editor.reset();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (desktop->runningApps().frontmost() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(desktop->runningApps().frontmost(), std::nullopt);
    const auto menu = run("--verify-menu");
    ASSERT_EQ(menu.size(), 4u) << testing::PrintToString(menu);
    EXPECT_EQ(menu[2],
              "normal rows=0 menu=Active app changed detail=Active app changed or unknown · Pointer still");
}

// The order of the runs matters: the first finds nothing stored and prints restored=false, the
// second finds the first one's choice, and the third still restores it without access.
TEST_F(SelfCheckX11Test, OverviewScansTwiceRestoresItsLastChoiceAndFallsBackWithoutAccess) {
    // The editor's window is the one window on the desktop, on the first monitor.
    const auto first = run("--verify-overview");
    // The editor, 600 by 400 at 100, 100, lies wholly on the first monitor, hence counts=[1, 0,
    // 0].
    EXPECT_EQ(first,
              (std::vector<std::string>{
                  "screens=3 counts=[1, 0, 0] visible=1 other=0 access=true unique=true restored=false",
                  "movable=1 fallback=false partial=false",
                  "overviewSelection=true active=false secondSnapshot=1"}));
    // The first run stored the last display, in the overview check's own defaults.
    const auto second = run("--verify-overview");
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(second[0],
              "screens=3 counts=[1, 0, 0] visible=1 other=0 access=true unique=true restored=true");
    EXPECT_FALSE(std::filesystem::exists(home / "config" / "Lumaro" / "app.lumaro.Lumaro.ini"));

    const auto without = run("--verify-overview", {"--without-access"});
    // Without access the window is still counted, but movable drops from 1 to 0 and fallback turns
    // true.
    EXPECT_EQ(without,
              (std::vector<std::string>{
                  "screens=3 counts=[1, 0, 0] visible=1 other=0 access=false unique=true restored=true",
                  "movable=0 fallback=true partial=false",
                  "overviewSelection=true active=false secondSnapshot=1"}));
    EXPECT_FALSE(focusLost) << "another application took the focus during a check";
}

TEST_F(SelfCheckX11Test, AKilledProbePageEndsTheWindowTestAtOnceWithAWebKitError) {
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> seen, killed;
    const auto menu = run("--verify-menu", {}, [&](int app) {
        if (killed)
            return;
        const auto found = test::grandchildren(app);
        if (found.empty())
            return;
        if (!seen)
            seen = Clock::now();
        // Once the page has loaded and the panel shows, between two rows.
        if (Clock::now() - *seen < std::chrono::milliseconds(1500))
            return;
        for (int pid : found)
            ::kill(pid, SIGKILL);
        killed = Clock::now();
    });
    const auto ended = Clock::now();
    ASSERT_TRUE(killed) << "no renderer to kill";
    // Its time limit would end it about half a minute after the start.
    EXPECT_LT(ended - *killed, std::chrono::seconds(10)) << "the test waited for its time limit";
    ASSERT_EQ(menu.size(), 4u) << testing::PrintToString(menu);
    EXPECT_TRUE(std::regex_match(
        menu[2], std::regex("normal rows=[0-2] menu=WebKit error detail=Same active app · Pointer still")))
        << menu[2];
    EXPECT_FALSE(focusLost) << "another application took the focus during the check";
}

} // namespace
