// Every window of the built app as a screen reader and a keyboard user meet it on a real accessibility bus.
#include "Fakes/FakeAgentCli.h"
#include "Qt/DisplayUuid.h"
#include "Support/AppProcess.h"
#include "Support/SessionBus.h"
#include "Support/TestSupport.h"
#include "Support/TestWindowProcess.h"
#include "Support/XTool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <thread>

using namespace lumaro;
using lumaro::test::AppProcess;
using lumaro::test::SessionBus;
using lumaro::test::TempDir;
using lumaro::test::TestWindowProcess;
using lumaro::test::XTool;

namespace {

const std::string program = std::string(LUMARO_BUNDLE_DIR) + "/Contents/MacOS/Lumaro";
const std::string rules = std::string(LUMARO_TESTS_DIR) + "/Support/atspi-rules.py";

struct Case {
    const char* name;
    /// The first launch opens the setup window by itself.
    bool firstLaunch;
    const char* language;
    /// An extra monitor too small for a panel: its display is listed but cannot be chosen.
    bool tinyMonitor;
    /// A known desktop: eDP-1 is the AI display and these windows are open (each the arguments of one
    /// test window); none for a first desktop without a choice.
    std::vector<std::vector<std::string>> windows;
    /// What the rule checker presses, which window it checks and what it types there.
    std::vector<std::string> check;
    /// The app's command line.
    std::vector<std::string> arguments = {};
    /// The last window of `windows` minimised before the app starts.
    bool minimiseLast = false;
};

/// Minimises the program's window and waits (at most 5 s) until the window manager has hidden it.
bool minimise(TestWindowProcess& window) {
    const std::string id = std::to_string(window.window());
    if (window.command("iconify " + id) != "ok")
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (std::string state; std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(std::chrono::milliseconds(50)))
        if (XTool::run({"xprop", "-id", id, "_NET_WM_STATE"}, &state) == 0 &&
            state.find("_NET_WM_STATE_HIDDEN") != std::string::npos)
            return true;
    return false;
}

/// The rule checker's breaches (empty when there are none) for one run of the app in a home of its own,
/// with both agent CLIs installed and ready to connect.
std::string breaches(const Case& c) {
    if (c.tinyMonitor &&
        XTool::run({"/usr/bin/xrandr", "--setmonitor", "TINY-1", "300/50x200/30+100+100", "none"}) != 0)
        return "xrandr --setmonitor failed";
    TempDir home;
    const test::FakeAgentCli cli;
    const std::filesystem::path config = home.path() / "config";
    std::vector<std::unique_ptr<TestWindowProcess>> windows;
    for (const auto& arguments : c.windows)
        windows.push_back(std::make_unique<TestWindowProcess>(arguments));
    if (c.minimiseLast && (windows.empty() || !minimise(*windows.back())))
        return "the window was not minimised";
    const std::string chosen =
        c.windows.empty() ? "" : "selectedDisplayUUID=" + displayUuid("", "", "", "eDP-1") + "\n";
    lumaro::test::writeText(config / "Lumaro/app.lumaro.Lumaro.ini",
                            c.firstLaunch ? "[General]\n" : "[General]\nlaunchedBefore=true\n" + chosen);
    SessionBus bus(home.path());
    if (bus.address().empty())
        return "dbus-daemon did not start";
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
    AppProcess app(program, c.arguments,
                   {{"HOME", home.path().string()},
                    {"XDG_CONFIG_HOME", config.string()},
                    {"PATH", cli.bin().string() + ":/usr/bin:/bin"},
                    {"DBUS_SESSION_BUS_ADDRESS", bus.address()},
                    {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"},
                    {"QT_QPA_PLATFORM", "xcb"},
                    {"LUMARO_SCREENS", ""},
                    {"LANGUAGE", c.language}});
    if (!app.started())
        return "the app did not start";
    std::vector<std::string> argv{"/usr/bin/python3", rules, "--app", "Lumaro", "--timeout", "60"};
    argv.insert(argv.end(), c.check.begin(), c.check.end());
    std::string out;
    const int status = XTool::run(argv, &out, std::chrono::seconds(75));
    app.signal(SIGTERM);
    const std::optional<int> ended = app.wait(std::chrono::seconds(10));
    if (c.tinyMonitor)
        XTool::run({"/usr/bin/xrandr", "--delmonitor", "TINY-1"});
    if (status != 0)
        return out.empty() ? "the checker failed with status " + std::to_string(status) : out;
    return ended == 0 ? "" : "the app did not end cleanly on SIGTERM";
}

} // namespace

TEST(AccessibilityTreeX11, EveryWindowKeepsTheRulesOfAScreenReaderAndTheKeyboard) {
    const std::vector<std::vector<std::string>> desktop{
        {"--title", "Notes", "--at", "100,100", "--size", "500x300"},
        {"--title", "Mail", "--at", "2100,100", "--size", "500x300"}};
    const std::vector<Case> cases{
        {"the setup window, connecting by keyboard",
         true,
         "en",
         false,
         {},
         {"--window", "Lumaro – Agents", "--tab", "--focus", "Connect Codex", "space", "Disconnect Codex"}},
        {"the setup window in German, its picker chosen by keyboard",
         true,
         "de",
         false,
         {},
         {"--window", "Lumaro – Agenten", "--tab", "--focus", "Bildschirm auswählen", "space+Down+Return",
          "eDP-1 · 1920 × 1080"}},
        {"the app-access window",
         true,
         "en",
         false,
         {},
         {"--press", "Set up app access", "--window", "Lumaro – App access", "--tab"}},
        {"the setup window with a display that cannot be chosen",
         true,
         "en",
         true,
         {},
         {"--window", "Lumaro – Agents", "--disabled", "TINY-1 · Unavailable"}},
        {"the menu's popover", false, "en", false, {}, {"--press", "Lumaro", "--window", "Lumaro", "--tab"}},
        {"the overview with a window on each display, its move menu open",
         false,
         "en",
         false,
         desktop,
         {"--press", "Lumaro", "--press", "Window overview", "--window", "Lumaro", "--tab", "--open",
          "Move Notes to"}},
        {"the overview in German, the AI display chosen by keyboard",
         false,
         "de",
         false,
         desktop,
         {"--press", "Lumaro", "--press", "Fensterübersicht", "--window", "Lumaro", "--focus",
          "HDMI-1, KI-Display", "space", "HDMI-1, KI-Display"}},
        {"the overview, a window moved by keyboard",
         false,
         "en",
         false,
         desktop,
         {"--press", "Lumaro", "--press", "Window overview", "--window", "Lumaro", "--focus", "Move Notes to",
          "space+Down+Return", "Move Notes to"}},
        {"the overview without window access, a minimised window among its other entries",
         false,
         "en",
         false,
         desktop,
         {"--press", "Lumaro", "--press", "Window overview", "--window", "Lumaro", "--tab", "--open",
          "Other entries (1)", "--popup", "Other entries", "--inside", "Mail, lumaro-testwindow"},
         {"--without-access"},
         true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(breaches(c), "") << c.name;
}
