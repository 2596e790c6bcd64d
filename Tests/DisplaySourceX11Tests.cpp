// Qt's screens on a real X server: what the display source keeps is renewed when the monitors change.
#include "Qt/QtDisplaySource.h"

#include <QTest>

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>

// POSIX programs declare this variable themselves. It is handed to the child so that xrandr sees
// the same DISPLAY as the test.
extern char** environ;

using namespace lumaro;

namespace {

/// Runs xrandr with `arguments`; true when it ended well within 10 s.
bool xrandr(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "xrandr");
    // These pointers reach into the strings of `arguments`, so that vector must stay unchanged
    // until the spawn.
    std::vector<char*> argv;
    for (std::string& part : arguments)
        argv.push_back(part.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    // WNOHANG keeps each poll from blocking, so Qt's events still run meanwhile. The poll that
    // finds the child ended also reaps it.
    const bool ended = QTest::qWaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 10000);
    if (!ended) {
        kill(pid, SIGKILL);
        // Waits without WNOHANG, so the killed child leaves no zombie.
        waitpid(pid, &status, 0);
    }
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Gives -1 for a missing screen, which no expected width equals.
double widthOf(const std::vector<ScreenInfo>& screens, const std::string& name) {
    const auto found = std::ranges::find_if(screens, [&](const ScreenInfo& s) { return s.name == name; });
    return found == screens.end() ? -1 : found->frame.width;
}

} // namespace

TEST(QtDisplaySourceX11, KeptScreensAreRenewedWhenTheMonitorsChange) {
    QtDisplaySource source;
    int changes = 0;
    source.onChange([&] { ++changes; });
    const auto before = source.screens();
    ASSERT_EQ(widthOf(before, "HDMI-1"), 1920);
    EXPECT_EQ(source.screens(), before) << "asked again without a change";

    ASSERT_TRUE(xrandr({"--delmonitor", "HDMI-1"}));
    ASSERT_TRUE(xrandr({"--setmonitor", "HDMI-1", "1280/340x1024/270+1920+0", "none"}));
    // Both are needed: a reported change and the new width of 1280.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return changes > 0 && widthOf(source.screens(), "HDMI-1") == 1280; }, 10000))
        << "still " << widthOf(source.screens(), "HDMI-1") << " wide after " << changes << " changes";
}
