// Routes new windows of recognised test apps onto the AI display: a poll every 0.45 s on the main thread.
#pragma once

#include "Inventory/Cancellation.h"
#include "Inventory/DesktopServices.h"
#include "Inventory/Inventory.h"
#include "Inventory/WindowOwner.h"
#include "Lifetime.h"
#include "MainLoop.h"
#include "NewWindows.h"
#include "WatchDestination.h"
#include "WindowAccess.h"
#include "WindowKey.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace lumaro {

/// Main thread only. The poll lists the window server's windows on the watcher's own inventory, asks the
/// new-window policy which are new, has the inventory's worker tell who owns them and places each eligible
/// one centred in the destination's area.
class WindowWatch {
public:
    using Destination = std::function<std::optional<WatchDestination>()>;

    /// `desktop` and `loop` must outlive the watcher; the loop's clock is the policy's clock.
    WindowWatch(DesktopServices& desktop, MainLoop& loop);
    ~WindowWatch();
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;

    /// Starts the poll afresh: windows that exist now are never routed. Interrupts a device-hub start.
    void restart();

    /// The routing destination; nothing while routing is paused or the AI display does not resolve.
    Destination destination = [] { return std::nullopt; };

    /// Windows placed by routing and by device-hub starts that moved the hub's window; never reset.
    int placed() const { return placed_; }
    /// The last completed poll had access, a destination and a window list.
    bool active() const { return active_; }
    /// The watcher's own inventory: never scanned, used for placements and handed to device-hub starts.
    Inventory& inventory() { return inventory_; }

    // The device-hub start runs beside the poll and coordinates with it through these.
    /// Ready for a start: active, no start running and a destination; `hubAvailable` is whether the
    /// device hub can be started at all.
    bool deviceHubReady(bool hubAvailable) const;
    /// A start begins; `interrupt` is called when the watcher restarts meanwhile. Returns its token.
    int beginHub(std::function<void()> interrupt);
    /// The destination while the watcher is active and this start is still the running one.
    Destination hubDestination(int token) const;
    /// The start ended: its first window is never routed; `moved` counts as placed.
    void endHub(int token, std::optional<WindowKey> firstWindow, bool moved);
    bool hubRunning() const { return hub_.has_value(); }
    std::optional<WindowKey> managedMain() const { return managedMain_; }

    static constexpr double interval = 0.45;

private:
    struct Tick;
    struct Hub {
        int token = 0;
        std::function<void()> interrupt;
    };

    void loop(Cancellation poll);
    void tick(Cancellation poll, std::function<void()> done);
    void listed(std::shared_ptr<Tick> tick, Inventory::ServerList list);
    void visit(std::shared_ptr<Tick> tick, std::size_t index);
    /// Whether a placement for a window of this owner is still wanted; asked by the inventory on the main
    /// thread.
    bool wanted(const WatchDestination& d, const WindowOwner& owner) const;
    void reset();

    DesktopServices& desktop_;
    MainLoop& loop_;
    std::optional<Cancellation> poll_;
    NewWindows tracker_;
    WindowAccess previousScope_ = WindowAccess::none;
    int placed_ = 0;
    bool active_ = false;
    std::optional<Hub> hub_;
    int hubTokens_ = 0;
    std::optional<WindowKey> managedMain_;
    Lifetime alive_;
    // Last: destroyed first, so placements in progress stop before the state they report to.
    Inventory inventory_;
};

} // namespace lumaro
