// The inventory's scan on a real X server with openbox: kept window reads follow every change of their
// window, and a scan of a quiet desktop asks the server once.
#include "Inventory/Inventory.h"
#include "Posix/LinuxAccessTrust.h"
#include "Posix/LinuxSystemVersion.h"
#include "Qt/QtMainLoop.h"
#include "Support/EventLoop.h"
#include "Support/TestWindowProcess.h"
#include "Support/XTool.h"
#include "X11/X11Accessibility.h"
#include "X11/X11Connection.h"
#include "X11/X11RunningApps.h"
#include "X11/X11WindowServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <unistd.h>

namespace lumaro {
namespace {

using test::TestWindowProcess;
using test::waitFor;
using test::XTool;

/// The inventory on the X desktop of DISPLAY, its services on a connection the test can ask.
class InventoryX11Test : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against members
        // that are still null.
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "x11 tests run under Tests/x11-desktop";
        connection = X11Connection::open();
        ASSERT_TRUE(connection);
        // The services take the connection by reference and do not own it. The quiet-desktop test
        // reads its request count from this same object, so a service built on another connection
        // would escape that count.
        server = std::make_unique<X11WindowServer>(*connection);
        access = std::make_unique<X11Accessibility>(*connection);
        // Beside the shared connection, this service is handed a second one from
        // X11Connection::open(). The request count in the quiet-desktop test is read from the
        // shared one alone.
        apps = std::make_unique<X11RunningApps>(*connection, X11Connection::open());
        // The bundle refers to the objects made just above, so it can only be filled once they
        // exist. That is why the member is an optional.
        services.emplace(DesktopServices{*server, *access, *apps, trust, version, {"Lumaro"}});
        inventory = std::make_unique<Inventory>(*services, loop);
    }

    // Ends the inventory while its services, the loop and the connection are all still alive.
    void TearDown() override { inventory.reset(); }

    // Makes the callback-based scan synchronous by running the event loop until the result
    // arrives, for at most 10 seconds. A timeout is recorded as a failure and gives an empty
    // snapshot, in which find() then finds nothing.
    Snapshot scan() {
        std::optional<Snapshot> result;
        inventory->scanRunning(static_cast<int32_t>(getpid()), {},
                               [&](Snapshot s) { result = std::move(s); });
        EXPECT_TRUE(waitFor([&] { return result.has_value(); }, 10));
        return result.value_or(Snapshot{});
    }

    static std::optional<DeskWindow> find(const Snapshot& s, const TestWindowProcess& p, uint32_t window) {
        // The id joins process and window: pid 4321 and window 8388611 give "server-4321-8388611".
        // This string must follow the inventory's own id format, or every lookup comes back empty.
        const std::string id = "server-" + std::to_string(p.pid()) + "-" + std::to_string(window);
        const auto it =
            std::find_if(s.windows.begin(), s.windows.end(), [&](const DeskWindow& w) { return w.id == id; });
        // Returns a copy, because callers pass scan() directly and that temporary snapshot is gone
        // once the full expression ends.
        return it == s.windows.end() ? std::nullopt : std::optional(*it);
    }

    LinuxAccessTrust trust;
    LinuxSystemVersion version;
    QtMainLoop loop;
    // Members are destroyed from the last to the first, so this order lets the services go before
    // the connection they were built on.
    std::unique_ptr<X11Connection> connection;
    std::unique_ptr<X11WindowServer> server;
    std::unique_ptr<X11Accessibility> access;
    std::unique_ptr<X11RunningApps> apps;
    std::optional<DesktopServices> services;
    std::unique_ptr<Inventory> inventory;
};

/// One change of a window made by another client, and how the next scan shows it.
struct ChangeCase {
    std::string name;
    // Gets the optional itself and not the process, so that a case can end the process by
    // resetting it.
    std::function<void(std::optional<TestWindowProcess>&, uint32_t)> change;
    // Gets nullopt when the scan no longer lists the window, so each predicate has to decide what
    // absence means for its case.
    std::function<bool(const std::optional<DeskWindow>&)> shown;
};

// gtest finds this by argument-dependent lookup and prints the case's name; otherwise it would
// dump the struct's bytes in its messages.
void PrintTo(const ChangeCase& c, std::ostream* out) {
    *out << c.name;
}

class InventoryX11Change : public InventoryX11Test, public testing::WithParamInterface<ChangeCase> {};

TEST_P(InventoryX11Change, TheNextScanShowsIt) {
    // Two windows of one process: "Before" is the one changed, and "Other" is the control that has
    // to stay as it was. "--window" separates their arguments.
    std::optional<TestWindowProcess> process(std::vector<std::string>{"--title", "Before", "--at", "200,150",
                                                                      "--size", "400x300", "--window",
                                                                      "--title", "Other", "--at", "900,300"});
    const uint32_t window = process->window(0);
    std::optional<DeskWindow> before;
    // Scans again and again until the window is listed and movable, so that the change starts from
    // a settled state and not from a half-mapped window.
    ASSERT_TRUE(waitFor([&] {
        before = find(scan(), *process, window);
        return before && before->movable;
    })) << "listed and movable";
    // Read twice, so that the kept reads answer the scans from now on.
    ASSERT_EQ(find(scan(), *process, window), before);
    const TestWindowProcess& p = *process;
    const uint32_t other = p.window(1);
    // Taken before the change, as the value the control window must still have afterwards.
    const auto untouched = find(scan(), p, other);

    // An ASSERT inside a change returns from that lambda only, so the test still goes on to wait
    // for the effect and reports both failures.
    GetParam().change(process, window);
    std::optional<DeskWindow> after;
    // The change comes from another client and its news arrives through the event loop, so scans
    // repeat for up to 5 seconds until one shows it. On failure the message gives the last title
    // seen, or "absent".
    EXPECT_TRUE(waitFor(
        [&] {
            after = find(scan(), p, window);
            return GetParam().shown(after);
        },
        5))
        << (after ? after->title : "absent");
    // When the process has been ended, its second window went with it and there is nothing left to
    // compare.
    if (process) {
        EXPECT_EQ(find(scan(), p, other), untouched) << "the other window is read as before";
    }
}

/// Runs xdotool with `arguments`, the window's id in place of "%w".
bool xdotool(std::vector<std::string> arguments, uint32_t window) {
    // Only an element that is exactly "%w" is replaced, not one that contains it. {"windowmove",
    // "%w", "700", "500"} for window 8388611 runs as "xdotool windowmove 8388611 700 500".
    std::replace(arguments.begin(), arguments.end(), std::string("%w"), std::to_string(window));
    arguments.insert(arguments.begin(), "xdotool");
    return XTool::run(arguments) == 0;
}

using State = DeskWindow::State;

INSTANTIATE_TEST_SUITE_P(
    Changes, InventoryX11Change,
    testing::Values(
        ChangeCase{"Title",
                   [](auto&, uint32_t w) {
                       ASSERT_TRUE(xdotool({"set_window", "--name", "After", "%w"}, w));
                   },
                   [](const auto& w) { return w && w->title == "After"; }},
        // Before: at (200, 150), 400 × 300 inside its decoration.
        ChangeCase{"Move",
                   [](auto&, uint32_t w) {
                       // The bounds checked are 690 and 450, a little under the position asked
                       // for, since the frame with its decoration may begin left of and above the
                       // client area. Both are far from the old 200 and 150.
                       ASSERT_TRUE(xdotool({"windowmove", "%w", "700", "500"}, w));
                   },
                   [](const auto& w) { return w && w->frame.x >= 690 && w->frame.y >= 450 && w->movable; }},
        ChangeCase{"Resize",
                   [](auto&, uint32_t w) {
                       // Decoration can only add to the client's 640 × 480, so the frame is
                       // checked for at least that size; the old 400 × 300 cannot pass.
                       ASSERT_TRUE(xdotool({"windowsize", "%w", "640", "480"}, w));
                   },
                   [](const auto& w) { return w && w->frame.width >= 640 && w->frame.height >= 480; }},
        ChangeCase{"Minimise",
                   [](auto& p, uint32_t w) { ASSERT_EQ(p->command("iconify " + std::to_string(w)), "ok"); },
                   [](const auto& w) { return w && w->state == State::minimized && !w->movable; }},
        ChangeCase{"Unmap",
                   [](auto&, uint32_t w) {
                       // Two outcomes count as shown: the window has left the list, or it is still
                       // listed but neither visible nor movable.
                       ASSERT_TRUE(xdotool({"windowunmap", "%w"}, w));
                   },
                   [](const auto& w) { return !w || (w->state != State::visible && !w->movable); }},
        ChangeCase{"Destroy", [](auto& p, uint32_t) { p.reset(); }, [](const auto& w) { return !w; }}),
    [](const auto& info) { return info.param.name; });

// Twenty windows make a cost per window stand out: a single request for each would already be 20,
// against the 4 allowed.
TEST_F(InventoryX11Test, AScanOfAQuietDesktopAsksTheServerOnce) {
    std::vector<std::string> arguments;
    for (int i = 0; i < 20; ++i) {
        // The first window needs no separator, so "--window" goes in only from the second one on.
        if (i)
            arguments.push_back("--window");
        // Each window lies 30 further right than the last, from x = 100 to x = 670, all at y =
        // 200.
        arguments.insert(arguments.end(), {"--title", "Quiet " + std::to_string(i), "--at",
                                           std::to_string(100 + 30 * i) + ",200"});
    }
    TestWindowProcess process(arguments);
    ASSERT_TRUE(waitFor([&] {
        const Snapshot s = scan();
        return std::count_if(s.windows.begin(), s.windows.end(),
                             [&](const DeskWindow& w) { return w.pid == process.pid() && w.movable; }) == 20;
    }));
    // The window manager's own writes after a window shows are reported; let them pass.
    test::runFor(0.3);
    // This scan brings the kept reads up to date, so that the next one has nothing new to fetch.
    const Snapshot first = scan();
    const uint32_t before = connection->sent();
    const Snapshot again = scan();
    // The two readings are taken to lie one apart even without a scan between them, hence the 1
    // taken off: 500 before and 505 after leave 4. The arithmetic is unsigned, so equal readings
    // would wrap to a huge number and fail the check below.
    const uint32_t asked = connection->sent() - before - 1;
    // Few requests alone would prove little; the cheap scan must also give the same windows as the
    // one before it.
    EXPECT_EQ(again.windows, first.windows);
    EXPECT_LE(asked, 4u) << "one batch: the tree, the client list, the monitors and the active window";
}

} // namespace
} // namespace lumaro
