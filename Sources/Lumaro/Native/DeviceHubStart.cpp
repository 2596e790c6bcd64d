// The device-hub start's launch, its passes over the window list and the checks of every pass.
#include "Native/DeviceHubStart.h"

#include "ServerWindow.h"
#include "TestApp.h"

#include <system_error>
#include <vector>

namespace lumaro {

// Launches the hub and polls the window list until its first window has rested in the target area
// long enough. run() checks the preconditions, proves the launched process and enters the cycle of
// pass(), listed() and sleep(), which repeats until finish() answers. The cycle's state lives in
// one shared Run that pending callbacks keep alive, while a lifetime token keeps them from
// touching a destroyed start. Stability is measured only after a placement was accepted.
struct DeviceHubStart::Run {
    WatchDestination destination;
    Inventory* inventory = nullptr;
    std::function<std::optional<WatchDestination>()> current;
    Cancellation cancel;
    std::function<void(Result)> done;
    std::int32_t foreground = 0;
    std::int32_t pid = 0;
    /// Uptime once the launch was verified.
    double start = 0;
    bool placed = false;
    bool moved = false;
    std::optional<WindowKey> first;
    /// The stability observation: a frame and since when it is unchanged; nothing while void.
    std::optional<std::pair<Rect, double>> observed;
    bool finished = false;
};

namespace {

// Compared as the recognition of test apps compares it, in any letter case.
bool isHub(const std::optional<std::string>& bundle) {
    return bundle && TestApp::identify(bundle, "") == TestApp::deviceHub;
}

// Canonical forms make symbolic links and dot segments compare equal. A path that cannot be
// resolved counts as different, so an error can only refuse a launch.
bool samePath(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code error;
    const auto left = std::filesystem::weakly_canonical(a, error);
    if (error)
        return false;
    const auto right = std::filesystem::weakly_canonical(b, error);
    return !error && left == right;
}

} // namespace

DeviceHubStart::DeviceHubStart(DesktopServices& desktop, MainLoop& loop, AppLauncher& launcher,
                               const BundleReader& bundles, std::filesystem::path location)
    : desktop_(desktop), loop_(loop), launcher_(launcher), bundles_(bundles), location_(std::move(location)) {
}

DeviceHubStart::~DeviceHubStart() {
    // The subscribed callback captures this start, so it must not stay registered after a run that
    // was dropped unanswered.
    if (subscription_)
        desktop_.apps.unsubscribe(*subscription_);
}

bool DeviceHubStart::accessAllows() const {
    const WindowAccess scope = desktop_.scope();
    if (scope == WindowAccess::none)
        return false;
    // The per-app answer is asked for only when the scope is limited to selected apps; a wider
    // scope already covers the hub.
    return scope != WindowAccess::selected || desktop_.allows(scope, std::string(bundleIdentifier));
}

bool DeviceHubStart::bundleAt(const BundleReader& bundles, const std::filesystem::path& location) {
    const auto info = bundles.open(location);
    return info && isHub(info->identifier);
}

bool DeviceHubStart::available() const {
    if (!accessAllows() || !bundleAt(bundles_, location_))
        return false;
    for (const RunningApp& app : desktop_.apps.apps())
        if (isHub(app.bundle))
            return false;
    return true;
}

void DeviceHubStart::run(WatchDestination on, Inventory& inventory,
                         std::function<std::optional<WatchDestination>()> current, Cancellation cancel,
                         std::function<void(Result)> done) {
    auto run = std::make_shared<Run>();
    run->destination = std::move(on);
    run->inventory = &inventory;
    run->current = std::move(current);
    run->cancel = cancel;
    run->done = std::move(done);

    const auto foreground = desktop_.apps.frontmost();
    if (!foreground || !available())
        return finish(run, Failure{unavailable});
    run->foreground = *foreground;

    // Subscribed before the launch so that a focus change during the launch itself counts. A
    // report without a pid interrupts too, while one naming the original foreground app does not.
    subscription_ = desktop_.apps.subscribe(
        [this, alive = alive_.token(), foreground = *foreground](std::optional<std::int32_t> pid) {
            if (!alive.ended() && (!pid || *pid != foreground))
                interrupted = true;
        });

    // Read before opening, because a process launched earlier is an existing instance. With a
    // request at 100.0, a launch time of 99.8 ends as unverified.
    const double requested = launcher_.now();
    const auto pid = launcher_.open(location_);
    if (!pid)
        return finish(run, LaunchRefused{});
    const auto hub = desktop_.apps.app(*pid);
    if (!hub || !isHub(hub->bundle) || !hub->bundlePath || !samePath(*hub->bundlePath, location_) ||
        !hub->launched || *hub->launched < requested)
        return finish(run, Failure{unverified});
    run->pid = *pid;
    // The deadline runs from the verified launch, not from the request. With a start at 50,
    // guard() fails from 59 on.
    run->start = loop_.now();
    if (cancel.cancelled() || loop_.now() >= run->start + deadline)
        return finish(run, Failure{unconfirmed});
    pass(run);
}

void DeviceHubStart::pass(std::shared_ptr<Run> run) {
    run->inventory->list([this, alive = alive_.token(), run](Inventory::ServerList list) {
        if (!alive.ended())
            listed(run, std::move(list));
    });
}

// Needs the hub alive, unhidden and in the background, the same foreground app, unchanged access,
// and a destination that still equals the one this pass read. Against the run's original
// destination only id and frame are compared.
bool DeviceHubStart::guard(const Run& run, const WatchDestination& r) const {
    if (interrupted)
        return false;
    const auto hub = desktop_.apps.app(run.pid);
    if (!hub || hub->terminated || hub->hidden || hub->active)
        return false;
    if (desktop_.apps.frontmost() != run.foreground)
        return false;
    if (!accessAllows())
        return false;
    if (run.current() != r)
        return false;
    if (r.id != run.destination.id || r.frame != run.destination.frame)
        return false;
    return loop_.now() < run.start + deadline;
}

void DeviceHubStart::listed(std::shared_ptr<Run> run, Inventory::ServerList list) {
    const auto r = run->current();
    if (!list || !r)
        return finish(run, Failure{unconfirmed});
    std::vector<ServerWindow> mine;
    for (const ServerWindow& w : *list)
        if (w.key.pid == run->pid && w.normalSizeAndLayer)
            mine.push_back(w);
    // Two windows end the run even on first sight, since nothing tells which of them came first.
    if (!guard(*run, *r) || mine.size() >= 2)
        return finish(run, Failure{changed});
    if (!run->first) {
        // No window yet is normal while the hub is starting, so this only waits for the next pass.
        if (mine.empty())
            return sleep(run);
        run->first = mine.front().key;
    } else if (mine.size() != 1 || mine.front().key != *run->first) {
        // The first window may neither vanish nor be replaced.
        return finish(run, Failure{changed});
    }
    // Exactly one window is left here: an empty list has slept or failed, and two or more have
    // failed.
    const ServerWindow w = mine.front();
    const bool inside = w.visible && r->area.contains(w.frame);

    if (!run->placed) {
        // Published before the placement so that the caller can read the key even if the run fails
        // from here on.
        first = run->first;
        auto validate = [this, alive = alive_.token(), run, r = *r] {
            return !alive.ended() && !run->cancel.cancelled() && guard(*run, r);
        };
        // The answer has three states: false ends the run, true starts the stability phase, and no
        // value leaves placed unset, so the next pass asks again. The validation repeats the guard
        // at the time it is called, since the desktop may have changed since this pass.
        run->inventory->placeNew(w, r->area, true, std::move(validate), run->cancel,
                                 [this, alive = alive_.token(), run,
                                  wasInside = r->area.contains(w.frame)](std::optional<bool> placed) {
                                     if (alive.ended())
                                         return;
                                     if (placed == false)
                                         return finish(run, Failure{positionFailed});
                                     if (placed == true) {
                                         run->placed = true;
                                         // Judged by the frame before the request, so a window
                                         // that already lay in the area ends the run with false.
                                         run->moved = !wasInside;
                                     }
                                     sleep(run);
                                 });
        return;
    }
    if (!inside) {
        run->observed.reset();
    } else if (!run->observed || run->observed->first != w.frame) {
        // A changed frame restarts the clock. First seen at 10.00, an unchanged frame still sleeps
        // at 10.39 and finishes at 10.455.
        run->observed = std::pair(w.frame, loop_.now());
    } else if (loop_.now() - run->observed->second >= stable) {
        first = run->first;
        return finish(run, run->moved);
    }
    sleep(run);
}

void DeviceHubStart::sleep(std::shared_ptr<Run> run) {
    first = run->first;
    loop_.after(pause, [this, alive = alive_.token(), run] {
        if (alive.ended())
            return;
        // A deadline that passes during the pause answers unconfirmed; one that passes while the
        // list is fetched is caught by guard() and answers changed.
        if (run->cancel.cancelled() || loop_.now() >= run->start + deadline)
            return finish(run, Failure{unconfirmed});
        pass(run);
    });
}

void DeviceHubStart::finish(const std::shared_ptr<Run>& run, Result result) {
    // Only the first result counts, which keeps the promise of a single answer.
    if (run->finished)
        return;
    run->finished = true;
    if (subscription_) {
        desktop_.apps.unsubscribe(*subscription_);
        subscription_.reset();
    }
    // Moved out first: the answer may destroy this start.
    auto done = std::move(run->done);
    done(std::move(result));
}

} // namespace lumaro
