// A test on the real X desktop of DISPLAY: the Qt application, the desktop and the services on it.
#pragma once

#include "Inventory/DesktopServices.h"
#include "Posix/LinuxAccessTrust.h"
#include "Posix/LinuxSystemVersion.h"
#include "Qt/QtMainLoop.h"
#include "WatchDestination.h"
#include "X11/X11Desktop.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>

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

    int argc = 1;
    char name[20] = "LiveDesktopTests";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
    std::unique_ptr<X11Desktop> x11;
    LinuxAccessTrust trust;
    LinuxSystemVersion version;
    QtMainLoop loop;
    std::optional<DesktopServices> services;
};

} // namespace lumaro::test
