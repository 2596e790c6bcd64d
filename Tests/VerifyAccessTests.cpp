// The built Lumaro with --verify-access: the access report of this system, then the flow check's line, with
// or without a display.
#include "Support/AppProcess.h"
#include "Support/ScriptFile.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

using namespace lumaro;

namespace {

/// A display number no X server listens on here.
std::string absentDisplay() {
    int number = 90;
    while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)))
        ++number;
    return ":" + std::to_string(number);
}

TEST(VerifyAccessTest, PrintsTheReportAndTheCheckLineAndSucceeds) {
    struct Row {
        const char* name;
        std::map<std::string, std::string> environment;
        bool chrome;
        std::string apps;
    };
    const std::map<std::string, std::string> offscreen{{"QT_QPA_PLATFORM", "offscreen"}, {"DISPLAY", ""}};
    const std::map<std::string, std::string> none{{"QT_QPA_PLATFORM", ""}, {"DISPLAY", ""}};
    const std::map<std::string, std::string> absent{{"QT_QPA_PLATFORM", ""}, {"DISPLAY", absentDisplay()}};
    const Row rows[] = {
        {"a fresh home on the offscreen platform", offscreen, false, ""},
        {"Chrome for Testing in the Playwright cache", offscreen, true,
         "Google Chrome for Testing allowed\n"},
        {"neither a display nor a platform", none, false, ""},
        {"a display no X server answers", absent, true, "Google Chrome for Testing allowed\n"},
    };
    for (const Row& row : rows) {
        test::TempDir home;
        if (row.chrome)
            test::writeScript(home / ".cache/ms-playwright/chromium-1200/chrome-linux64/chrome", "exit 0\n");
        const std::string output = (home / "out.txt").string();
        std::map<std::string, std::string> environment{{"HOME", home.path().string()},
                                                       {"XDG_CONFIG_HOME", (home / "config").string()},
                                                       {"XDG_CACHE_HOME", ""},
                                                       {"WAYLAND_DISPLAY", ""},
                                                       {"LUMARO_SCREENS", ""}};
        environment.insert(row.environment.begin(), row.environment.end());
        test::AppProcess app(std::string(LUMARO_BUNDLE_DIR) + "/Contents/MacOS/Lumaro", {"--verify-access"},
                             environment, "/dev/null", output);
        ASSERT_TRUE(app.started()) << row.name;
        const auto status = app.wait(std::chrono::seconds(30));
        ASSERT_TRUE(status.has_value()) << row.name;
        EXPECT_EQ(*status, 0) << row.name;
        std::ifstream file(output);
        std::stringstream text;
        text << file.rdbuf();
        // A fresh home holds none of the supported apps, and Linux grants access to all apps at once. Whether
        // an Android emulator runs depends on the machine (other suites run stand-ins of it).
        const std::string printed = text.str();
        const std::string line = "Offscreen setup flow: empty selection, one simulated batch, partial grant, "
                                 "recheck, close and reopen OK\n";
        EXPECT_TRUE(printed == row.apps + "targeted false android false\n" + line ||
                    printed == row.apps + "targeted false android true\n" + line)
            << row.name << ": " << printed;
        EXPECT_FALSE(std::filesystem::exists(home / "Library"))
            << "the check never starts the app's services";
    }
}

} // namespace
