// The device-hub start on a real X server with openbox: a fixture hub bundle is launched in the
// background, its first window ends up inside the AI display's area, and a second start is refused.
#include "Bundles/BundleRegistry.h"
#include "Bundles/PlistBundleReader.h"
#include "Native/NativeWindows.h"
#include "Posix/PosixAppLauncher.h"
#include "Posix/PosixProcessRunner.h"
#include "Support/EventLoop.h"
#include "Support/LiveDesktopTest.h"
#include "Support/ScriptFile.h"
#include "Support/TestSupport.h"
#include "Support/TestWindowProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>
#include <unistd.h>

namespace lumaro {
namespace {

using nlohmann::json;
using test::TestWindowProcess;
using test::waitFor;

class DeviceHubX11Test : public test::LiveDesktopTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(LiveDesktopTest::SetUp());
        // The hub: a copy of the test window program inside a bundle that declares the hub's identifier.
        const auto contents = hub / "Contents";
        copyTestWindow(contents / "MacOS/DeviceHub");
        test::writeText(contents / "Info.plist",
                        R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>com.apple.dt.Devices</string>
<key>CFBundleExecutable</key><string>DeviceHub</string>
</dict></plist>
)");
        // Started without arguments, it takes them from here; it asks the window manager not to focus it.
        ::setenv("LUMARO_TESTWINDOW_ARGS", "--title DeviceHub --size 600x400 --at 200,200 --no-focus --stay",
                 1);
        native.emplace(&*services, loop,
                       NativeServices{launcher, bundles, applications, runner, folder / "Resources", hub});
        native->target = [] { return std::optional<Rect>(ai.area); };
        native->watch->destination = [] { return std::optional<WatchDestination>(ai); };
        // The user's own work has the focus.
        openUserWindow();
        user->command("activate " + std::to_string(user->window()));
        ASSERT_TRUE(waitFor([&] { return x11->runningApps().frontmost() == user->pid(); }, 3));
    }

    void TearDown() override {
        ::unsetenv("LUMARO_TESTWINDOW_ARGS");
        // The hub may stay running after a start; the test ends it.
        for (const RunningApp& app : x11->runningApps().apps())
            if (app.bundle == "com.apple.dt.Devices")
                launcher.terminate(app.pid);
        native.reset();
    }

    json open() {
        AgentRequest r;
        r.session = *Uuid::parse("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
        r.operation = AgentRequest::Operation::deviceHub;
        std::optional<json> reply;
        collect(native->open(r, getpid(), false), reply);
        EXPECT_TRUE(waitFor([&] { return reply.has_value(); }, 15)) << "the start answers";
        return reply.value_or(json());
    }
    static QCoro::Task<> collect(QCoro::Task<json> task, std::optional<json>& into) {
        into = co_await std::move(task);
    }

    const std::filesystem::path hub = folder / "Xcode.app/Contents/Applications/DeviceHub.app";
    PlistBundleReader bundles;
    BundleRegistry applications{std::make_shared<PlistBundleReader>()};
    PosixAppLauncher launcher{bundles};
    PosixProcessRunner runner;
    std::optional<NativeWindows> native;
};

TEST_F(DeviceHubX11Test, TheHubsFirstWindowIsPlacedOnTheAIDisplayAndASecondStartIsRefused) {
    native->watch->restart();
    ASSERT_TRUE(waitFor([&] { return native->status({}, getpid(), false).hubReady; }, 3))
        << "the watcher is active and the hub can be started";

    EXPECT_EQ(
        open(),
        (json{
            {"ok", true}, {"native", "deviceHub"}, {"mode", "live"}, {"result", "positioned-and-visible"}}));
    std::optional<ServerWindow> window;
    for (const ServerWindow& w :
         ServerWindow::list(x11->windowServer()).value_or(std::vector<ServerWindow>{})) {
        const auto owner = x11->runningApps().app(w.key.pid);
        if (owner && owner->bundle == "com.apple.dt.Devices")
            window = w;
    }
    ASSERT_TRUE(window) << "the hub runs and shows its window";
    EXPECT_TRUE(ai.area.contains(window->frame));
    EXPECT_EQ(native->watch->managedMain(), window->key) << "never routed by the watcher afterwards";
    EXPECT_EQ(native->watch->placed(), 1);
    EXPECT_EQ(x11->runningApps().frontmost(), user->pid()) << "the focus stayed with the user's window";

    EXPECT_FALSE(native->status({}, getpid(), false).hubReady);
    EXPECT_EQ(open(), (json{{"ok", false},
                            {"native", "deviceHub"},
                            {"mode", "live"},
                            {"result", ""},
                            {"reason", NativeWindows::hubNotReady}}))
        << "the hub already runs";
}

} // namespace
} // namespace lumaro
