// A test on the real X desktop of DISPLAY: the Qt application, the desktop, the services on it and the user.
#pragma once

#include "Inventory/DesktopServices.h"
#include "Posix/LinuxAccessTrust.h"
#include "Posix/LinuxSystemVersion.h"
#include "Qt/QtMainLoop.h"
#include "Support/TestSupport.h"
#include "Support/TestWindowProcess.h"
#include "WatchDestination.h"
#include "X11/X11Desktop.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumaro::test {

class LiveDesktopTest : public testing::Test {
protected:
    /// The second monitor (HDMI-1, right of the built-in one) is the AI display; openbox reserves nothing on
    /// it.
    static inline const WatchDestination ai{
        "HDMI-1", {1920, 0, 1920, 1080}, Rect{1920, 0, 1920, 1080}.inset(12)};

    /// Opens the desktop; a fixture's own SetUp calls it first, under ASSERT_NO_FATAL_FAILURE.
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "x11 tests run under Tests/x11-desktop";
        x11 = X11Desktop::open();
        ASSERT_TRUE(x11);
        services.emplace(DesktopServices{
            x11->windowServer(), x11->accessibility(), x11->runningApps(), trust, version, {"Lumaro"}});
    }

    /// The user's own work: a window at the top left of the first monitor.
    void openUserWindow() { user.emplace(std::vector<std::string>{"--title", "Notes", "--at", "50,50"}); }

    /// A copy of the test window program at `path`, which then passes for the program found there.
    static void copyTestWindow(const std::filesystem::path& path) {
        std::filesystem::create_directories(path.parent_path());
        std::filesystem::copy_file(LUMARO_TESTWINDOW, path);
    }

    int argc = 1;
    char name[20] = "LiveDesktopTests";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
    std::unique_ptr<X11Desktop> x11;
    LinuxAccessTrust trust;
    LinuxSystemVersion version;
    QtMainLoop loop;
    std::optional<DesktopServices> services;
    /// A scratch folder of the test's own.
    TempDir folder;
    std::optional<TestWindowProcess> user;
};

} // namespace lumaro::test
