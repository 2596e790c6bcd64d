// The device-hub start on the in-memory desktop and virtual time: the launch proof, the one-window rule,
// the stability wait, the deadline and every failure text.
#include "Fakes/FakeAppLauncher.h"
#include "Fakes/FakeBundleReader.h"
#include "Native/DeviceHubStart.h"
#include "Support/DesktopFixture.h"

#include <gtest/gtest.h>

namespace lumaro {
namespace {

using test::DesktopFixture;
using test::FakeAppLauncher;
using test::FakeBundleReader;

// Runs the device-hub start against fakes and checks its result, the hub window's final frame and
// the elapsed virtual time. `HubDesktop` wires the fake desktop, inventory, bundle reader and
// launcher to one `DeviceHubStart`. A test first schedules what the desktop will do, then calls
// `run`, which drives the loop until the start answers. Success carries whether the window had to
// be moved, a refused launch has its own result, and everything else is a failure with a fixed
// message.
const std::filesystem::path location = "/opt/Xcode.app/Contents/Applications/DeviceHub.app";
const Rect display{1920, 0, 1920, 1080};
// The display inset by 12 points on each side: 1920 + 12 = 1932 for x and 1920 - 24 = 1896 for the
// width.
const Rect area{1932, 12, 1896, 1056};
// Lies left of x 1920, where the AI display begins, so a hub window that opens here has to be
// moved.
const Rect outside{100, 100, 600, 400};
// Spans x 2200 to 2800 and y 200 to 600, entirely within the area, so no move is needed.
const Rect inside{2200, 200, 600, 400};
// Where a 600 × 400 window lands in the area.
const Rect centred{2580, 340, 600, 400};
constexpr int32_t editor = 6;
constexpr int64_t hubWindow = 900;

/// A desktop with the user's editor in front, the hub's bundle at its location and a launcher for it.
struct HubDesktop {
    // The editor is activated because a start without a foreground app is refused. The identifier
    // is registered twice on purpose: the bundle reader tells what lies at the location, the
    // launcher what the started process claims to be, and tests change the two separately.
    HubDesktop() {
        f.loop.quiet = [this] { return inventory.idle(); };
        f.trust.all();
        f.app(editor, "Editor", "/usr/bin/editor");
        f.desktop.add({.pid = editor, .number = 100, .frame = {0, 0, 1000, 800}});
        f.desktop.activate(editor);
        bundles.bundles[location].identifier = "com.apple.dt.Devices";
        launcher.identifiers[location] = "com.apple.dt.Devices";
    }

    /// The hub shows a window `after` seconds after its launch.
    void windowAfter(double after, Rect frame) {
        // The timer is set inside the launcher's callback, so the delay counts from the launch and
        // the window belongs to the process that was really started.
        launcher.opened = [this, after, frame](int32_t pid) {
            f.loop.after(after, [this, pid, frame] {
                f.desktop.add({.pid = pid, .number = hubWindow, .frame = frame});
            });
        };
    }
    /// Runs `change` `after` seconds from now.
    void at(double after, std::function<void()> change) { f.loop.after(after, std::move(change)); }

    // Drives the loop for at most 30 seconds. If no answer comes, the returned failure text
    // matches none of the expected ones, so the calling test fails with a readable difference
    // instead of reading an empty result.
    DeviceHubStart::Result run() {
        started = f.loop.now();
        std::optional<DeviceHubStart::Result> result;
        // The destination goes in twice: as the value the start begins with and as a function that
        // gives the current one. That lets a test change `destination` while the start is under
        // way.
        start.run(
            WatchDestination{"AI", display, area}, inventory, [this] { return destination; }, cancel,
            [&](DeviceHubStart::Result r) {
                result = std::move(r);
                // Taken inside the callback, so `ended - started` measures up to the answer itself
                // and not up to the moment the loop stops.
                ended = f.loop.now();
            });
        EXPECT_TRUE(f.loop.runUntil([&] { return result.has_value(); }, 30)) << "the start answers";
        return result.value_or(DeviceHubStart::Failure{"no answer"});
    }

    // The fixture has to come first, because the inventory, the launcher and the start below are
    // built from its parts. Members are destroyed in reverse, so those parts outlive their users.
    DesktopFixture f;
    Inventory inventory{f.services, f.loop};
    FakeBundleReader bundles;
    FakeAppLauncher launcher{f.desktop};
    DeviceHubStart start{f.services, f.loop, launcher, bundles, location};
    std::optional<WatchDestination> destination = WatchDestination{"AI", display, area};
    Cancellation cancel;
    double started = 0;
    double ended = 0;
};

// Inheriting the desktop gives tests direct access to its members, while the failure table can
// still create a separate desktop for each row.
class DeviceHubStartTest : public testing::Test, public HubDesktop {};

TEST_F(DeviceHubStartTest, AWindowOutsideIsMovedInAndConfirmedOnceItStaysPut) {
    windowAfter(1.0, outside);
    EXPECT_EQ(run(), DeviceHubStart::Result(true));
    // Centring gives x = 1932 + (1896 - 600) / 2 = 2580 and y = 12 + (1056 - 400) / 2 = 340. The
    // size stays as the hub chose it.
    EXPECT_EQ(f.desktop.find(hubWindow)->frame, centred);
    EXPECT_EQ(start.first, (WindowKey{500, hubWindow}));
    EXPECT_EQ(launcher.opens, std::vector<std::filesystem::path>{location});
    // The window appears only after 1.0 seconds, and the stability wait cannot begin before that.
    EXPECT_GE(ended - started, 1.0 + DeviceHubStart::stable);
}

TEST_F(DeviceHubStartTest, AWindowAlreadyInsideIsOnlyConfirmed) {
    windowAfter(0.3, inside);
    // `false` means that the start succeeded without moving anything, which the unchanged frame
    // confirms.
    EXPECT_EQ(run(), DeviceHubStart::Result(false));
    EXPECT_EQ(f.desktop.find(hubWindow)->frame, inside);
    // The extra 0.3 seconds leave room for noticing the window, but not for a second stability
    // wait.
    EXPECT_LT(ended - started, 0.3 + DeviceHubStart::stable + 0.3);
}

TEST_F(DeviceHubStartTest, AResizeAfterThePlacementRestartsTheStabilityWait) {
    windowAfter(0.3, inside);
    // The resize comes while the window is still being watched. It stays inside the area, so the
    // start must neither fail nor move it, only begin the wait again; the end is therefore
    // measured from 0.6 and not from 0.3.
    at(0.6, [this] { f.desktop.update(hubWindow, [](FakeWindow& w) { w.frame.width = 500; }); });
    EXPECT_EQ(run(), DeviceHubStart::Result(false));
    EXPECT_GE(ended - started, 0.6 + DeviceHubStart::stable);
    EXPECT_EQ(f.desktop.find(hubWindow)->frame.width, 500);
}

TEST_F(DeviceHubStartTest, ARefusedLaunchIsTheCallersToReport) {
    launcher.refuse = true;
    // A refused launch is a separate alternative of the result and not a `Failure` with a text, so
    // the caller can tell the two apart.
    EXPECT_EQ(run(), DeviceHubStart::Result(DeviceHubStart::LaunchRefused{}));
}

TEST_F(DeviceHubStartTest, Availability) {
    EXPECT_TRUE(start.available());
    struct Row {
        const char* name;
        std::function<void(DesktopFixture&, FakeBundleReader&)> change;
    };
    const Row rows[] = {
        {"no access", [](DesktopFixture& f, FakeBundleReader&) { f.trust.none(); }},
        {"selected scope without the hub",
         [](DesktopFixture& f, FakeBundleReader&) { f.trust.selected({"x"}); }},
        {"not at its location", [](DesktopFixture&, FakeBundleReader& b) { b.bundles.clear(); }},
        {"another app at its location",
         [](DesktopFixture&, FakeBundleReader& b) { b.bundles[location].identifier = "com.example.other"; }},
        {"already running",
         [](DesktopFixture& f, FakeBundleReader&) {
             // The path is different and the identifier is in lower case, yet the hub counts as
             // running. The check therefore goes by identifier and ignores case.
             f.app(42, "Devices", "/elsewhere/DeviceHub", "com.apple.dt.devices");
         }},
    };
    for (const Row& row : rows) {
        // Each row gets its own desktop and its own copy of the bundles, so a change such as
        // clearing them cannot leak into the next row or into the check after the loop.
        DesktopFixture g;
        g.trust.all();
        FakeBundleReader b = bundles;
        row.change(g, b);
        FakeAppLauncher l{g.desktop};
        EXPECT_FALSE(DeviceHubStart(g.services, g.loop, l, b, location).available()) << row.name;
    }
    f.trust.selected({"com.apple.dt.Devices"});
    EXPECT_TRUE(start.available()) << "selected scope with the hub";
}

TEST_F(DeviceHubStartTest, Failures) {
    struct Row {
        const char* name;
        std::function<void(HubDesktop&)> setup;
        const char* message;
        bool launched;
    };
    // `launched` tells whether the launcher was asked at all. The first two rows are refused
    // before that; every later row fails after the launch, while the process is verified or its
    // window is awaited, placed or watched.
    const Row rows[] = {
        {"already running",
         [](HubDesktop& t) { t.f.app(42, "Devices", "/elsewhere/DeviceHub", "com.apple.dt.Devices"); },
         DeviceHubStart::unavailable, false},
        {"no foreground app", [](HubDesktop& t) { t.f.desktop.activate(std::nullopt); },
         DeviceHubStart::unavailable, false},
        {"an existing process handed back",
         [](HubDesktop& t) { t.launcher.launchedAt = t.launcher.clock - 0.01; }, DeviceHubStart::unverified,
         true},
        {"a process of another app",
         [](HubDesktop& t) { t.launcher.identifiers[location] = "com.example.other"; },
         DeviceHubStart::unverified, true},
        {"no window within the deadline", [](HubDesktop&) {}, DeviceHubStart::unconfirmed, true},
        {"another app activated",
         [](HubDesktop& t) {
             t.windowAfter(1.0, outside);
             t.f.app(43, "Other", "/usr/bin/other");
             t.at(0.5, [&t] { t.f.desktop.activate(43); });
         },
         DeviceHubStart::changed, true},
        {"the hub activated",
         [](HubDesktop& t) {
             t.windowAfter(0.3, outside);
             t.at(0.5, [&t] { t.f.desktop.activate(500); });
         },
         DeviceHubStart::changed, true},
        {"two windows at once",
         [](HubDesktop& t) {
             // Both windows are added in the same callback, so the start finds two the first time
             // it looks and cannot tell which one is the hub's first.
             t.launcher.opened = [&t](int32_t pid) {
                 t.f.desktop.add({.pid = pid, .number = hubWindow, .frame = outside});
                 t.f.desktop.add({.pid = pid, .number = hubWindow + 1, .frame = inside});
             };
         },
         DeviceHubStart::changed, true},
        {"the first window goes",
         [](HubDesktop& t) {
             // The window shows at 0.2 and goes at 0.4, during the stability wait. A window that
             // was seen once is not enough for success.
             t.windowAfter(0.2, inside);
             t.at(0.4, [&t] { t.f.desktop.remove(hubWindow); });
         },
         DeviceHubStart::changed, true},
        {"the first window is replaced",
         [](HubDesktop& t) {
             t.windowAfter(0.2, inside);
             // The replacement has the same process and frame and only a new number, so the first
             // window is recognized by its key and not by its place.
             t.at(0.4, [&t] {
                 t.f.desktop.remove(hubWindow);
                 t.f.desktop.add({.pid = 500, .number = hubWindow + 1, .frame = inside});
             });
         },
         DeviceHubStart::changed, true},
        {"another AI display",
         [](HubDesktop& t) {
             t.windowAfter(1.0, outside);
             // A different destination counts as a change, whereas the row that resets it to none
             // ends as unconfirmed. The two situations have different messages.
             t.at(0.5, [&t] { t.destination = WatchDestination{"Other", area, area}; });
         },
         DeviceHubStart::changed, true},
        {"access lost",
         [](HubDesktop& t) {
             t.windowAfter(1.0, outside);
             t.at(0.5, [&t] { t.f.trust.none(); });
         },
         DeviceHubStart::changed, true},
        {"the watcher gives up the destination",
         [](HubDesktop& t) {
             t.windowAfter(1.0, outside);
             t.at(0.5, [&t] { t.destination.reset(); });
         },
         DeviceHubStart::unconfirmed, true},
        {"the watcher restarts",
         [](HubDesktop& t) {
             t.windowAfter(1.0, outside);
             t.at(0.5, [&t] { t.start.interrupted = true; });
         },
         DeviceHubStart::changed, true},
        {"cancelled",
         [](HubDesktop& t) {
             t.windowAfter(1.0, outside);
             t.at(0.5, [&t] { t.cancel.cancel(); });
         },
         DeviceHubStart::unconfirmed, true},
        {"the move is refused",
         [](HubDesktop& t) {
             t.launcher.opened = [&t](int32_t pid) {
                 t.f.desktop.add({.pid = pid, .number = hubWindow, .frame = outside});
                 // Only writing the position fails; the window itself exists and is found, which
                 // leads to the message about the position instead of the one about a missing
                 // window.
                 t.f.desktop.failWrite(hubWindow, AccessAttribute::position,
                                       {AccessError::Kind::failure, "no"});
             };
         },
         DeviceHubStart::positionFailed, true},
    };
    for (const Row& row : rows) {
        HubDesktop t;
        row.setup(t);
        const auto result = t.run();
        const auto* failure = std::get_if<DeviceHubStart::Failure>(&result);
        // `get_if` gives null for any other alternative, so this must stop the test before the
        // message is read. It also ends the loop, and later rows are then not run.
        ASSERT_TRUE(failure) << row.name;
        EXPECT_EQ(failure->message, row.message) << row.name;
        EXPECT_EQ(t.launcher.opens.size(), row.launched ? 1u : 0u) << row.name;
        // A failed start leaves the launched process running.
        EXPECT_TRUE(t.launcher.terminated.empty()) << row.name << ": nothing launched is ended";
    }
}

TEST_F(DeviceHubStartTest, TheDeadlineCountsFromTheVerifiedLaunch) {
    const auto result = run();
    ASSERT_TRUE(std::holds_alternative<DeviceHubStart::Failure>(result));
    // No window ever appears, so the start has to use up the whole deadline. The upper bound
    // allows 0.2 seconds for the launch and the last check.
    EXPECT_GE(ended - started, DeviceHubStart::deadline);
    EXPECT_LT(ended - started, DeviceHubStart::deadline + 0.2);
}

TEST_F(DeviceHubStartTest, TheFirstWindowIsKnownAlsoWhenTheStartFails) {
    windowAfter(0.2, inside);
    // Leaves no app in front at 0.4, after the window was found at 0.2 and before it was
    // confirmed. `first` must therefore be recorded on discovery and not on success.
    at(0.4, [this] { f.desktop.activate(std::nullopt); });
    EXPECT_TRUE(std::holds_alternative<DeviceHubStart::Failure>(run()));
    EXPECT_EQ(start.first, (WindowKey{500, hubWindow}));
}

} // namespace
} // namespace lumaro
