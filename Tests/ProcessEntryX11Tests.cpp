// The built Lumaro on a real X display, in an X session and in a Wayland session with XWayland (no
// compositor runs): it runs on the X display in both, its status button among the X server's windows.
#include "Support/AppProcess.h"
#include "Support/ScriptFile.h"
#include "Support/TestSupport.h"
#include "X11/X11Desktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <thread>

using namespace lumaro;

namespace {

const std::string program = std::string(LUMARO_BUNDLE_DIR) + "/Contents/MacOS/Lumaro";

// Each row starts the program in its own empty home, polls the X server until one of its windows
// belongs to that process, then asks it to end. Both rows expect a window on the same X display,
// so a start that followed WAYLAND_DISPLAY instead would fail the second row.
TEST(ProcessEntryX11Test, RunsOnTheXDisplayAlsoInAWaylandSession) {
    struct Row {
        const char* name;
        std::map<std::string, std::string> session;
    };
    const Row rows[] = {
        {"an X session", {{"WAYLAND_DISPLAY", ""}, {"XDG_SESSION_TYPE", "x11"}}},
        {"a Wayland session with XWayland",
         {{"WAYLAND_DISPLAY", "wayland-lumaro-test"}, {"XDG_SESSION_TYPE", "wayland"}}},
    };
    const auto desktop = X11Desktop::open();
    ASSERT_TRUE(desktop);
    for (const Row& row : rows) {
        test::TempDir home;
        // The settings must be in place before the process starts, under the folder that
        // XDG_CONFIG_HOME names below.
        test::writeText(home / "config/Lumaro/app.lumaro.Lumaro.ini", "[General]\nlaunchedBefore=true\n");
        std::map<std::string, std::string> environment{{"HOME", home.path().string()},
                                                       {"XDG_CONFIG_HOME", (home / "config").string()},
                                                       {"QT_QPA_PLATFORM", ""},
                                                       {"LUMARO_SCREENS", ""},
                                                       {"LANGUAGE", "en"}};
        // Inserting into a map keeps existing keys, so a session key that also stood in the list
        // above would be ignored. The two sets share none.
        environment.insert(row.session.begin(), row.session.end());
        test::AppProcess app(program, {}, environment);
        ASSERT_TRUE(app.started()) << row.name;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        bool shown = false;
        // The wait both paces the loop and notices an early end. Its result is tested for
        // presence, so even an exit with status 0 stops the polling and leaves `shown` false.
        while (!shown && !app.wait(std::chrono::milliseconds(50)) &&
               std::chrono::steady_clock::now() < deadline) {
            // A failed window list counts as not shown yet and is read again on the next turn.
            const auto windows = desktop->windowServer().windows();
            shown = windows &&
                    std::ranges::any_of(*windows, [&](const WindowInfo& w) { return w.pid == app.pid(); });
        }
        EXPECT_TRUE(shown) << row.name << ": no window of Lumaro on the X display";
        app.signal(SIGTERM);
        // Status 0 within ten seconds means that the program handled the signal and ended
        // normally, rather than being killed by it.
        EXPECT_EQ(app.wait(std::chrono::seconds(10)), 0) << row.name;
    }
}

} // namespace
