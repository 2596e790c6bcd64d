// The status menu of the built app on a real accessibility bus, read by a screen reader's client library.
#include "Qt/DisplayUuid.h"
#include "Support/AppProcess.h"
#include "Support/ScriptFile.h"
#include "Support/SessionBus.h"
#include "Support/TestSupport.h"
#include "Support/XTool.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>

using namespace lumaro;
using lumaro::test::AppProcess;
using lumaro::test::SessionBus;
using lumaro::test::TempDir;
using lumaro::test::XTool;

namespace {

const std::string program = std::string(LUMARO_BUNDLE_DIR) + "/Contents/MacOS/Lumaro";
const std::string client = std::string(LUMARO_TESTS_DIR) + "/Support/atspi-tree.py";

struct Node {
    std::string role;
    std::string name;
    std::vector<std::string> states;
    std::vector<std::string> actions;

    bool has(const std::string& state) const {
        return std::find(states.begin(), states.end(), state) != states.end();
    }
};

// Expects one JSON object on each line with all four keys. A blank or broken line or a missing key
// throws, and gtest reports that as a failure of the test.
std::vector<Node> parse(const std::string& lines) {
    std::vector<Node> nodes;
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
        const auto j = nlohmann::json::parse(line);
        nodes.push_back({j.at("role"), j.at("name"), j.at("states"), j.at("actions")});
    }
    return nodes;
}

// Gives the first node with exactly this name, or null. The pointer leads into `nodes`, so the
// vector must outlive it and stay unchanged.
const Node* find(const std::vector<Node>& nodes, const std::string& name) {
    for (const Node& n : nodes)
        if (n.name == name)
            return &n;
    return nullptr;
}

} // namespace

TEST(MenuBusX11, TheStatusButtonsActionOpensAMenuAScreenReaderCanUse) {
    TempDir home;
    const std::filesystem::path config = home.path() / "config";
    // The AI display already chosen (eDP-1 of the test desktop, which has no EDID), and no first-run window.
    lumaro::test::writeText(
        config / "Lumaro/app.lumaro.Lumaro.ini",
        "[General]\nlaunchedBefore=true\nselectedDisplayUUID=" + displayUuid("", "", "", "eDP-1") + "\n");
    SessionBus bus(home.path());
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    // Set in the test's own environment for the client, which is run without a list of variables.
    // The app gets the same address in its list below, so both meet on one bus.
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);

    // Home and settings lie in the temporary directory, so the user's own configuration is neither
    // read nor changed. QT_LINUX_ACCESSIBILITY_ALWAYS_ON makes Qt publish its tree even if the
    // desktop reports no screen reader.
    AppProcess app(program, {},
                   {{"HOME", home.path().string()},
                    {"XDG_CONFIG_HOME", config.string()},
                    {"DBUS_SESSION_BUS_ADDRESS", bus.address()},
                    {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"},
                    {"QT_QPA_PLATFORM", "xcb"},
                    {"LUMARO_SCREENS", ""},
                    {"LANGUAGE", "en"}});
    ASSERT_TRUE(app.started());

    std::string out;
    // The client gives up after 30 seconds and is itself stopped after 40, so its own report comes
    // first and ends up in `out`.
    const int status = XTool::run({"/usr/bin/python3", client, "--app", "Lumaro", "--press", "Lumaro",
                                   "--wait", "Window overview", "--timeout", "30"},
                                  &out, std::chrono::seconds(40));
    // The app is ended before the client's status is asserted, so a failed client does not cut the
    // shutdown check short. SIGTERM has to lead to a normal exit with code 0.
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait(std::chrono::seconds(10)), 0);
    ASSERT_EQ(status, 0) << out;

    const std::vector<Node> nodes = parse(out);
    const Node* overview = find(nodes, "Window overview");
    ASSERT_TRUE(overview);
    EXPECT_EQ(overview->role, "push button");
    // A display is announced as one name made of its output and size, so a screen reader hears
    // both at once.
    const Node* chosen = find(nodes, "eDP-1, 1920 × 1080");
    ASSERT_TRUE(chosen) << out;
    EXPECT_EQ(chosen->role, "push button");
    EXPECT_TRUE(chosen->has("selected"));
    EXPECT_TRUE(chosen->has("enabled"));
    EXPECT_NE(std::find(chosen->actions.begin(), chosen->actions.end(), "Press"), chosen->actions.end());
    const Node* other = find(nodes, "HDMI-1, 1920 × 1080");
    ASSERT_TRUE(other) << out;
    // Only the chosen display may carry the state; otherwise a listener could not tell which one
    // is in use.
    EXPECT_FALSE(other->has("selected"));
    EXPECT_TRUE(find(nodes, "Set up Lumaro for agents"));
    EXPECT_TRUE(find(nodes, "Quit"));
}
