// The built Lumaro's start without a usable display and with the design samples' switch: one line that says
// why and status 1 instead of an abort, failures of the samples on standard output, and an empty folder
// naming the working folder.
#include "Support/AppProcess.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

using namespace lumaro;
namespace fs = std::filesystem;

namespace {

const std::string app = std::string(LUMARO_BUNDLE_DIR) + "/Contents/MacOS/Lumaro";

std::string text(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

/// A display number no X server listens on here.
std::string absentDisplay() {
    int number = 90;
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(number)))
        ++number;
    return ":" + std::to_string(number);
}

struct Ended {
    std::optional<int> status;
    std::string output;
    std::string errors;
};

/// Runs `program` with `arguments` in a fresh home, without any display unless `environment` gives one.
Ended run(const test::TempDir& home, const std::string& program, const std::vector<std::string>& arguments,
          std::map<std::string, std::string> environment) {
    const std::map<std::string, std::string> base{
        {"HOME", home.path().string()}, {"XDG_CONFIG_HOME", (home / "config").string()},
        {"XDG_RUNTIME_DIR", ""},        {"DISPLAY", ""},
        {"WAYLAND_DISPLAY", ""},        {"QT_QPA_PLATFORM", ""},
        {"LUMARO_SCREENS", ""},         {"LUMARO_DESIGN", ""}};
    environment.insert(base.begin(), base.end());
    test::AppProcess process(program, arguments, environment, "/dev/null", (home / "out.txt").string(),
                             (home / "err.txt").string());
    EXPECT_TRUE(process.started());
    Ended ended{process.wait(std::chrono::seconds(60)), {}, {}};
    ended.output = text(home / "out.txt");
    ended.errors = text(home / "err.txt");
    return ended;
}

TEST(ProcessEntryTest, WithoutAnXDisplayOneLineAndStatusOne) {
    const std::string unset = "Lumaro needs an X display: DISPLAY is not set.\n";
    const std::string wayland = "Lumaro needs an X display: DISPLAY is not set (Wayland windows are not "
                                "supported; XWayland provides an X display).\n";
    const std::string absent = absentDisplay();
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        std::map<std::string, std::string> environment;
        std::string line;
    };
    // No Wayland compositor runs: what matters is that Lumaro never tries one.
    const std::map<std::string, std::string> session{{"WAYLAND_DISPLAY", "wayland-lumaro-test"},
                                                     {"XDG_SESSION_TYPE", "wayland"}};
    const Row rows[] = {
        {"a Wayland session without DISPLAY", {}, session, wayland},
        {"started by an agent in a Wayland session", {"--agent-launch"}, session, wayland},
        {"the displays self-check without any display", {"--verify-displays"}, {}, unset},
        {"the bridge check without any display", {"--check-bridge"}, {}, unset},
        {"a DISPLAY no X server answers",
         {},
         {{"DISPLAY", absent}},
         "Lumaro cannot open the X display " + absent + ".\n"},
    };
    for (const Row& row : rows) {
        test::TempDir home;
        const Ended ended = run(home, app, row.arguments, row.environment);
        EXPECT_EQ(ended.status, 1) << row.name;
        EXPECT_EQ(ended.errors, row.line) << row.name;
        EXPECT_EQ(ended.output, "") << row.name;
        EXPECT_FALSE(fs::exists(home / "Library")) << row.name << ": nothing started";
    }
}

TEST(ProcessEntryTest, DesignSamplesWithoutADisplayIntoTheNamedOrTheWorkingFolder) {
    test::TempDir home;
    const fs::path taken = home / "taken";
    std::ofstream(taken) << "a file";
    const Ended failed = run(home, app, {}, {{"LUMARO_DESIGN", taken.string()}});
    EXPECT_EQ(failed.status, 1);
    EXPECT_TRUE(failed.output.starts_with("Cannot make the folder " + taken.string())) << failed.output;
    EXPECT_EQ(std::ranges::count(failed.output, '\n'), 1) << failed.output;
    // Without XDG_RUNTIME_DIR the toolkit's notice about it stays out of the terminal.
    EXPECT_EQ(failed.errors, "");
    // Unless the user asks for the toolkit's messages.
    const Ended asked =
        run(home, app, {}, {{"LUMARO_DESIGN", taken.string()}, {"QT_LOGGING_RULES", "qt.qpa.*=false"}});
    EXPECT_NE(asked.errors.find("XDG_RUNTIME_DIR"), std::string::npos) << asked.errors;

    // The variable set and empty: `env` gives it so, in a working folder of its own.
    const fs::path working = home / "working";
    fs::create_directories(working);
    const Ended rendered = run(home, "/usr/bin/env", {"-C", working.string(), "LUMARO_DESIGN=", app}, {});
    EXPECT_EQ(rendered.status, 0) << rendered.output << rendered.errors;
    EXPECT_EQ(rendered.errors, "") << "the toolkit's notices stay out of the terminal";
    EXPECT_TRUE(fs::is_regular_file(working / "overview-default-macos.png"));
    EXPECT_TRUE(fs::is_regular_file(working / "result-macos.png"));
    EXPECT_EQ(std::distance(fs::directory_iterator(working), {}), 22);
}

} // namespace
