// The window overview of the built app on a real accessibility bus, read and pressed through a screen
// reader's client library.
#include "Qt/DisplayUuid.h"
#include "Support/AppProcess.h"
#include "Support/ScriptFile.h"
#include "Support/SessionBus.h"
#include "Support/TestSupport.h"
#include "Support/TestWindowProcess.h"
#include "Support/XTool.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace lumaro;
using lumaro::test::AppProcess;
using lumaro::test::SessionBus;
using lumaro::test::TempDir;
using lumaro::test::TestWindowProcess;
using lumaro::test::XTool;

namespace {

// Both paths are put together from macros given at build time, so the test runs the built bundle
// and the script from the source tree.
const std::string program = std::string(LUMARO_BUNDLE_DIR) + "/Contents/MacOS/Lumaro";
const std::string client = std::string(LUMARO_TESTS_DIR) + "/Support/atspi-tree.py";

// The order of the fields matters: `parse` fills them by position, and swapping `role` and `name`,
// both strings, would still compile.
struct Node {
    int depth = 0;
    std::string role, name;
    std::vector<std::string> states, actions;

    bool has(const std::string& state) const {
        return std::find(states.begin(), states.end(), state) != states.end();
    }
    bool offers(const std::string& action) const {
        return std::find(actions.begin(), actions.end(), action) != actions.end();
    }
};

// Expects one JSON object per line. The `false` turns parse exceptions off, so a line that is not
// JSON is skipped, but `at` still throws when an object lacks one of the five keys.
std::vector<Node> parse(const std::string& lines) {
    std::vector<Node> nodes;
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
        const auto j = nlohmann::json::parse(line, nullptr, false);
        if (!j.is_discarded())
            nodes.push_back({j.at("depth"), j.at("role"), j.at("name"), j.at("states"), j.at("actions")});
    }
    return nodes;
}

// Gives the first match in the order of the reading; an empty role matches any. The pointer leads
// into the vector and is invalid once that is assigned again, so the test looks its nodes up anew
// after each reading.
const Node* find(const std::vector<Node>& nodes, const std::string& name, const std::string& role = {}) {
    for (const Node& n : nodes)
        if (n.name == name && (role.empty() || n.role == role))
            return &n;
    return nullptr;
}

/// The app on its own bus with one AI display chosen (eDP-1) and a window "Notes" on it.
class OverviewBusX11Test : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
        // Set in the test's own process too, replacing a value already there, because the map
        // further down reaches only the app.
        setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
        // The settings must be on disk before the app is launched, so that it starts with eDP-1
        // chosen.
        lumaro::test::writeText(
            config / "Lumaro/app.lumaro.Lumaro.ini",
            "[General]\nlaunchedBefore=true\nselectedDisplayUUID=" + displayUuid("", "", "", "eDP-1") + "\n");
        // Home and configuration point into the temporary directory, which keeps the user's own
        // settings out of the run. Qt is told to use X11 and to publish its accessibility tree
        // without waiting for a screen reader, and English is fixed because the expected names are
        // English.
        app.emplace(program, std::vector<std::string>{},
                    std::map<std::string, std::string>{{"HOME", home.path().string()},
                                                       {"XDG_CONFIG_HOME", config.string()},
                                                       {"DBUS_SESSION_BUS_ADDRESS", bus.address()},
                                                       {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"},
                                                       {"QT_QPA_PLATFORM", "xcb"},
                                                       {"LUMARO_SCREENS", ""},
                                                       {"LANGUAGE", "en"}});
        ASSERT_TRUE(app->started());
    }
    void TearDown() override {
        // TearDown also runs after a failed assertion in SetUp, when the app may never have been
        // created. A started app must answer SIGTERM with exit code 0 within ten seconds.
        if (app) {
            app->signal(SIGTERM);
            EXPECT_EQ(app->wait(std::chrono::seconds(10)), 0);
        }
    }

    /// One reading of the tree, after pressing `press` when given and once `wait` is on it.
    std::vector<Node> read(const std::string& press = {}, const std::string& wait = {}) {
        // The script gives up after 20 seconds, before the 30-second limit on its process, so it
        // can still report what it missed.
        std::vector<std::string> argv{"/usr/bin/python3", client, "--app", "Lumaro", "--timeout", "20"};
        if (!press.empty())
            argv.insert(argv.end(), {"--press", press});
        if (!wait.empty())
            argv.insert(argv.end(), {"--wait", wait});
        std::string out;
        const int status = XTool::run(argv, &out, std::chrono::seconds(30));
        // An ASSERT cannot be used in a function that returns a value. After a failure the lines
        // that can be parsed are still returned.
        EXPECT_EQ(status, 0) << out;
        return parse(out);
    }
    /// Readings until `seen` holds, for at most five seconds.
    std::vector<Node> readUntil(const std::function<bool(const std::vector<Node>&)>& seen) {
        std::vector<Node> nodes;
        for (int i = 0; i < 25; ++i) {
            nodes = read();
            if (seen(nodes))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        // The last reading is returned even if `seen` never held, so callers have to check the
        // result again.
        return nodes;
    }

    // `config` and `bus` are built from `home`, so it comes first. Destruction runs backwards: the
    // app goes before the window, the bus and the directory it uses.
    TempDir home;
    std::filesystem::path config = home.path() / "config";
    SessionBus bus{home.path()};
    TestWindowProcess notes{{"--title", "Notes", "--at", "100,100", "--size", "500x300"}};
    std::optional<AppProcess> app;
};

TEST_F(OverviewBusX11Test, TheOverviewsControlsAreNamedAndTheirActionsDoWhatAClickDoes) {
    // Two presses in turn: "Lumaro" brings up the entry "Window overview", and pressing that opens
    // the window, which is ready once the move button for Notes is there.
    read("Lumaro", "Window overview");
    std::vector<Node> nodes = read("Window overview", "Move Notes to");

    const Node* window = find(nodes, "Lumaro", "frame");
    ASSERT_TRUE(window) << "the overview window is a frame named by its title";
    EXPECT_EQ(window->depth, 0);
    EXPECT_TRUE(find(nodes, "Window overview", "heading"));
    EXPECT_TRUE(find(nodes, "", "list")) << "the rows are in a list";
    for (const char* display : {"eDP-1", "HDMI-1"}) {
        SCOPED_TRACE(display);
        const Node* choose = find(nodes, std::string(display) + ", AI display");
        ASSERT_TRUE(choose);
        EXPECT_EQ(choose->role, "push button");
        EXPECT_TRUE(choose->offers("Press"));
        // The button must not look like a check box: the current choice is told by the `selected`
        // state only, here on eDP-1 as written in the settings.
        EXPECT_FALSE(choose->offers("Toggle"));
        EXPECT_FALSE(choose->has("checked"));
        EXPECT_EQ(choose->has("selected"), std::string(display) == "eDP-1");
    }
    const Node* move = find(nodes, "Move Notes to");
    ASSERT_TRUE(move);
    EXPECT_EQ(move->role, "push button");
    EXPECT_TRUE(move->offers("Press"));

    // The move button's action opens its menu, named after the window.
    read("Move Notes to");
    // The role is needed because the push button bears the same name and would match on its own.
    nodes = readUntil([](const std::vector<Node>& n) { return find(n, "Move Notes to", "popup menu"); });
    ASSERT_TRUE(find(nodes, "Move Notes to", "popup menu")) << "no open move menu in the tree";
    EXPECT_TRUE(find(nodes, "HDMI-1", "menu item"));
    // Closes the menu before the next button is pressed.
    XTool::run({"xdotool", "key", "Escape"});

    // The choose button's action chooses the display, and the tree says so.
    read("HDMI-1, AI display");
    nodes = readUntil([](const std::vector<Node>& n) {
        // A reading may lack the button, hence the null check before its state is asked.
        const Node* chosen = find(n, "HDMI-1, AI display");
        return chosen && chosen->has("selected");
    });
    const Node* chosen = find(nodes, "HDMI-1, AI display");
    ASSERT_TRUE(chosen);
    EXPECT_TRUE(chosen->has("selected"));
    // Choosing HDMI-1 must also take the mark off the display chosen before.
    const Node* before = find(nodes, "eDP-1, AI display");
    ASSERT_TRUE(before);
    EXPECT_FALSE(before->has("selected"));
}

} // namespace
