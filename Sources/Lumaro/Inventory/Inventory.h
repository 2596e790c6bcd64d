// Reads the desktop's windows from both sources and moves them: an actor with one worker thread.
#pragma once

#include "AccessElement.h"
#include "DeskWindow.h"
#include "Inventory/AppInfo.h"
#include "Inventory/Cancellation.h"
#include "Inventory/DesktopServices.h"
#include "Inventory/SerialQueue.h"
#include "Inventory/Snapshot.h"
#include "Inventory/WindowOwner.h"
#include "Lifetime.h"
#include "MainLoop.h"
#include "Rect.h"
#include "ServerWindow.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace lumaro {

/// Every operation runs on the actor's worker, one at a time; its answer comes back on the main thread
/// through `MainLoop::post`. The worker never waits for the main thread: a placement's validation and
/// its pauses hop to the main loop and queue the next step again. Create and destroy on the main thread.
class Inventory {
public:
    using ServerList = std::optional<std::vector<ServerWindow>>;

    /// `desktop` and `loop` must outlive the inventory.
    Inventory(DesktopServices& desktop, MainLoop& loop);
    /// Answers not yet delivered are dropped; a placement in progress stops.
    ~Inventory();
    Inventory(const Inventory&) = delete;
    Inventory& operator=(const Inventory&) = delete;

    /// Reads both window lists for `apps` (keyed by process id), merges them, decides which windows may
    /// be moved and remembers the result for later moves. A scan cut short by `cancel` is incomplete and
    /// leaves the remembered result as it was.
    void scan(std::map<std::int32_t, AppInfo> apps, Cancellation cancel, std::function<void(Snapshot)> done);

    /// `scan` of the running applications, read on the worker: every one but the process `own` and
    /// those that have ended.
    void scanRunning(std::int32_t own, Cancellation cancel, std::function<void(Snapshot)> done);

    /// Moves a window of the last scan into `into`; true only when it was moved and lies within the target
    /// grown by 1 point. Refused when the window changed in any way since the scan.
    void move(DeskWindow window, Rect into, Cancellation cancel, std::function<void(bool)> done);

    /// Places a window that has just appeared, centred in `area`. `validate` runs on the main thread before
    /// the checks and again before the first write, and answers whether the placement is still wanted.
    /// Answer: nothing when nothing was changed (withdrawn, cancelled, not identified without doubt or not
    /// eligible); false when a write was attempted and not confirmed; true when placed.
    void placeNew(ServerWindow window, Rect area, bool launchMain, std::function<bool()> validate,
                  Cancellation cancel, std::function<void(std::optional<bool>)> done);

    /// The window server's list as `ServerWindow::list` reads it, read on the worker.
    void list(std::function<void(ServerList)> done);

    /// What the new-window watcher needs to know of the processes `pids`, read on the worker: from each
    /// one's executable in /proc first; the running-apps view is read at most once, and only for processes
    /// whose executable /proc does not show.
    void owners(std::vector<std::int32_t> pids,
                std::function<void(std::map<std::int32_t, WindowOwner>)> done);

    /// The icons of the processes `pids` at an edge length, read on the worker.
    void icons(std::vector<std::int32_t> pids, int edge,
               std::function<void(std::map<std::int32_t, IconImage>)> done);

    /// Forgets the remembered scan in one step.
    void clear();

    /// No operation is queued or running on the worker.
    bool idle() const { return queue_.idle(); }

    static constexpr double applicationTimeout = 0.18;
    static constexpr double windowTimeout = 0.12;
    static constexpr int confirmations = 17;
    static constexpr double confirmationInterval = 0.075;

private:
    struct Placement;

    Snapshot scanNow(const std::map<std::int32_t, AppInfo>& apps, const Cancellation& cancel);
    /// The window server's listed windows of `apps`.
    std::vector<DeskWindow> serverWindows(const std::map<std::int32_t, AppInfo>& apps,
                                          Snapshot& snapshot) const;
    /// The accessibility windows of one app, with their elements.
    void appWindows(std::int32_t pid, const AppInfo& app, std::vector<DeskWindow>& accessibility,
                    std::unordered_map<std::string, AccessElement>& elements, Snapshot& snapshot) const;
    bool moveNow(const DeskWindow& window, const Rect& into, const Cancellation& cancel);
    void validateThen(std::shared_ptr<Placement> placement,
                      void (Inventory::*next)(std::shared_ptr<Placement>));
    void identify(std::shared_ptr<Placement> placement);
    void write(std::shared_ptr<Placement> placement);
    void confirm(std::shared_ptr<Placement> placement);
    void finish(const std::shared_ptr<Placement>& placement, std::optional<bool> result);

    template <class T> std::optional<T> read(const AccessElement& element, AccessAttribute attribute) const;
    std::optional<Rect> frame(const AccessElement& element) const;
    bool settable(const AccessElement& element, AccessAttribute attribute) const;
    std::optional<std::string> bundleOf(std::int32_t pid) const;

    /// Runs `job` on the main thread while this inventory exists.
    void onMain(std::function<void()> job);

    DesktopServices& desktop_;
    MainLoop& loop_;
    /// The accessibility element of every window the last scan marked movable.
    std::unordered_map<std::string, AccessElement> handles_;
    /// Every window of the last scan.
    std::unordered_map<std::string, DeskWindow> previous_;
    Lifetime alive_;
    // Last: the worker is joined before anything it uses goes.
    SerialQueue queue_{"inventory"};
};

} // namespace lumaro
