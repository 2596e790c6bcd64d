// The built Lumaro with --verify-access: the access report of this system, then the flow check's line.
#include "Support/AppProcess.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace lumaro;

namespace {

TEST(VerifyAccessTest, PrintsTheReportAndTheCheckLineAndSucceeds) {
    test::TempDir home;
    const std::string output = (home / "out.txt").string();
    test::AppProcess app(std::string(LUMARO_BUNDLE_DIR) + "/Contents/MacOS/Lumaro", {"--verify-access"},
                         {{"HOME", home.path().string()},
                          {"XDG_CONFIG_HOME", (home / "config").string()},
                          {"QT_QPA_PLATFORM", "offscreen"},
                          {"DISPLAY", ""},
                          {"LUMARO_SCREENS", ""}},
                         "/dev/null", output);
    ASSERT_TRUE(app.started());
    const auto status = app.wait(std::chrono::seconds(30));
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
    std::ifstream file(output);
    std::stringstream text;
    text << file.rdbuf();
    // A fresh home holds none of the supported apps, and Linux grants access to all apps at once. Whether an
    // Android emulator runs depends on the machine (other suites run stand-ins of it).
    const std::string printed = text.str();
    const std::string line = "Offscreen setup flow: empty selection, one simulated batch, partial grant, "
                             "recheck, close and reopen OK\n";
    EXPECT_TRUE(printed == "targeted false android false\n" + line ||
                printed == "targeted false android true\n" + line)
        << printed;
    EXPECT_FALSE(std::filesystem::exists(home / "Library")) << "the check never starts the app's services";
}

} // namespace
