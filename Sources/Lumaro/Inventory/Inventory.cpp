// The inventory scan, moves of scanned windows and the placement of new windows.
#include "Inventory/Inventory.h"

#include "Bundles/ExecutableBundle.h"
#include "Posix/ProcessInfo.h"
#include "TestApp.h"
#include "WindowFilter.h"
#include "WindowPlacement.h"

#include <algorithm>
#include <unordered_set>

namespace lumaro {

// Reads windows from the window server and through accessibility, merges both views, and moves a
// window only after checking it again on the live desktop. Each public operation queues a job on
// the one worker, and its answer travels back through onMain. A complete scan leaves handles_ and
// previous_ behind for later moves; only worker jobs touch them, so they need no lock. Placing a
// new window uses neither: a shared Placement passes through validateThen, identify, validateThen
// again, write and, where needed, confirm, until finish delivers the answer.
struct Inventory::Placement {
    ServerWindow window;
    Rect area;
    // True narrows the candidates to the application's main window and lets a successful position
    // write count as placed without confirmation.
    bool launchMain = false;
    std::function<bool()> validate;
    Cancellation cancel;
    std::function<void(std::optional<bool>)> done;
    // The element and the target are filled in by identify once its checks have passed; write must
    // not run before that.
    AccessElement element;
    WindowPlacement target;
    // Readings by confirm that have not settled the result so far.
    int checks = 0;
};

namespace {

// The prefix keeps these ids apart from those of accessId: process 412 with window 7 gives
// "server-412-7".
std::string serverId(std::int32_t pid, std::int64_t number) {
    return "server-" + std::to_string(pid) + "-" + std::to_string(number);
}

// The index is the number of accessibility windows collected so far in the whole scan, so two
// elements with equal hashes still get different ids.
std::string accessId(std::int32_t pid, std::uint64_t hash, std::size_t index) {
    return "ax-" + std::to_string(pid) + "-" + std::to_string(hash) + "-" + std::to_string(index);
}

// The scan's input as the overview lists the running applications.
std::map<std::int32_t, AppInfo> runningApps(const RunningApps& running, std::int32_t own) {
    std::map<std::int32_t, AppInfo> apps;
    for (const RunningApp& app : running.apps()) {
        if (app.pid == own || app.terminated)
            continue;
        AppInfo info;
        // An empty name falls back to the bundle identifier and a missing identifier to "App"; the
        // next test catches an identifier that is present but empty.
        info.name = !app.name.empty() ? app.name : app.bundle.value_or("App");
        if (info.name.empty())
            info.name = "App";
        info.hidden = app.hidden;
        info.regular = app.regular;
        info.bundle = app.bundle;
        // With emplace, the first entry wins should a process id come up twice.
        apps.emplace(app.pid, std::move(info));
    }
    return apps;
}

} // namespace

Inventory::Inventory(DesktopServices& desktop, MainLoop& loop) : desktop_(desktop), loop_(loop) {}

Inventory::~Inventory() {
    // The worker first, so that it never reads the token while it goes; hops already queued on the main
    // loop then see it gone and drop their work.
    queue_.stop();
    alive_.end();
}

// The job may come up after the inventory has gone, so it asks the token and not the object.
// Destruction also belongs to the main thread, so nothing can come between the check and the start
// of the job. Answers dropped here never reach their callback.
void Inventory::onMain(std::function<void()> job) {
    loop_.post([alive = alive_.token(), job = std::move(job)] {
        if (!alive.ended())
            job();
    });
}

// The captured token shares its flag with the caller's copy, so a cancel on another thread reaches
// the running scan. A cancelled scan still answers, with whatever it has gathered.
void Inventory::scan(std::map<std::int32_t, AppInfo> apps, Cancellation cancel,
                     std::function<void(Snapshot)> done) {
    queue_.async([this, apps = std::move(apps), cancel, done = std::move(done)] {
        // One reading of the desktop answers the whole scan.
        const auto held = desktop_.windows.hold();
        Snapshot snapshot = scanNow(apps, cancel);
        onMain([done, snapshot = std::move(snapshot)] { done(snapshot); });
    });
}

void Inventory::scanRunning(std::int32_t own, Cancellation cancel, std::function<void(Snapshot)> done) {
    queue_.async([this, own, cancel, done = std::move(done)] {
        const auto held = desktop_.windows.hold();
        // The running applications are read when the job's turn comes, not when the call was made,
        // so the list is as fresh as the windows it is matched with.
        Snapshot snapshot = scanNow(runningApps(desktop_.apps, own), cancel);
        onMain([done, snapshot = std::move(snapshot)] { done(snapshot); });
    });
}

void Inventory::move(DeskWindow window, Rect into, Cancellation cancel, std::function<void(bool)> done) {
    queue_.async([this, window = std::move(window), into, cancel, done = std::move(done)] {
        const bool moved = moveNow(window, into, cancel);
        onMain([done, moved] { done(moved); });
    });
}

void Inventory::list(std::function<void(ServerList)> done) {
    queue_.async([this, done = std::move(done)] {
        ServerList windows = ServerWindow::list(desktop_.windows);
        onMain([done, windows = std::move(windows)] { done(windows); });
    });
}

void Inventory::owners(std::vector<std::int32_t> pids,
                       std::function<void(std::map<std::int32_t, WindowOwner>)> done) {
    queue_.async([this, pids = std::move(pids), done = std::move(done)] {
        std::map<std::int32_t, WindowOwner> owners;
        // Empty until the first process that needs it, so the running applications are read at
        // most once per call; the optional tells "not read yet" from "read and empty".
        std::optional<std::vector<RunningApp>> view;
        for (const std::int32_t pid : pids) {
            const auto process = ProcessInfo::read(pid);
            if (process && !process->executable.empty()) {
                // What the running apps would report of this process comes from this same executable.
                const auto bundle = ExecutableBundle::of(process->executable);
                const auto identifier = bundle ? bundle->identifier : std::nullopt;
                owners[pid] = {TestApp::identify(identifier, process->executable).has_value(), identifier};
                continue;
            }
            if (!view)
                view = desktop_.apps.apps();
            const auto app =
                std::find_if(view->begin(), view->end(), [pid](const RunningApp& a) { return a.pid == pid; });
            if (app == view->end()) {
                // A process that neither source knows still gets an entry, so the answer covers
                // each requested id.
                owners[pid] = {false, std::nullopt};
                continue;
            }
            owners[pid] = {TestApp::identify(app->bundle, app->executable).has_value(), app->bundle};
        }
        onMain([done, owners = std::move(owners)] { done(owners); });
    });
}

void Inventory::icons(std::vector<std::int32_t> pids, int edge,
                      std::function<void(std::map<std::int32_t, IconImage>)> done) {
    queue_.async([this, pids = std::move(pids), edge, done = std::move(done)] {
        auto icons = desktop_.apps.icons(pids, edge);
        onMain([done, icons = std::move(icons)] { done(icons); });
    });
}

// Being queued, this takes effect after the scans requested earlier, which therefore cannot fill
// the maps again afterwards. Moves queued behind it are refused until another scan completes.
void Inventory::clear() {
    queue_.async([this] {
        handles_.clear();
        previous_.clear();
    });
}

// A failed read and a value of another type both come back as nothing. Callers pick the meaning of
// "unknown" by their comparison: `!= true` lets an unreadable flag pass, while `== false` demands
// a definite no.
template <class T>
std::optional<T> Inventory::read(const AccessElement& element, AccessAttribute attribute) const {
    const AccessResult<AccessValue> value = desktop_.accessibility.read(element, attribute);
    if (!value)
        return std::nullopt;
    if (const T* typed = std::get_if<T>(&*value))
        return *typed;
    return std::nullopt;
}

std::optional<Rect> Inventory::frame(const AccessElement& element) const {
    const auto position = read<Point>(element, AccessAttribute::position);
    const auto size = read<Size>(element, AccessAttribute::size);
    // A missing half or an extent of zero or less counts as no frame, so callers that get a
    // rectangle can rely on a positive size.
    if (!position || !size || !(size->width > 0) || !(size->height > 0))
        return std::nullopt;
    return Rect{position->x, position->y, size->width, size->height};
}

bool Inventory::settable(const AccessElement& element, AccessAttribute attribute) const {
    const AccessResult<bool> answer = desktop_.accessibility.settable(element, attribute);
    // A question that fails counts as "not settable", so an element that does not answer is never
    // written to on a guess.
    return answer && *answer;
}

// Nothing stands both for an unknown process and for an application without a bundle; moveNow
// refuses either.
std::optional<std::string> Inventory::bundleOf(std::int32_t pid) const {
    if (const auto app = desktop_.apps.app(pid))
        return app->bundle;
    return std::nullopt;
}

std::vector<DeskWindow> Inventory::serverWindows(const std::map<std::int32_t, AppInfo>& apps,
                                                 Snapshot& snapshot) const {
    std::vector<DeskWindow> server;
    const auto entries = desktop_.windows.windows();
    // An unreadable list is noted and then treated as empty, so the accessibility half of the scan
    // still runs.
    if (!entries)
        snapshot.incomplete = true;
    for (const WindowInfo& entry : entries.value_or(std::vector<WindowInfo>{})) {
        if (!entry.layer || !entry.pid || !entry.number || !entry.frame)
            continue;
        const auto app = apps.find(*entry.pid);
        if (app == apps.end())
            continue;
        const Rect& bounds = *entry.frame;
        // A missing on-screen flag counts as not on screen, which makes a listed window uncertain
        // instead of visible.
        const bool onScreen = entry.onScreen == true;
        if (!WindowFilter::listed(*entry.layer, bounds, entry.alpha, onScreen, app->second.regular))
            continue;
        // The window server's entries start as not movable, because only an accessibility element
        // can carry out a move.
        server.push_back({serverId(*entry.pid, *entry.number), *entry.pid, app->second.name,
                          entry.name.value_or(""), bounds,
                          onScreen ? DeskWindow::State::visible : DeskWindow::State::uncertain, false});
    }
    return server;
}

// Appends to the list shared by all applications and files each element under its window's id, so
// that scanNow can get from a matched window back to the element to move.
void Inventory::appWindows(std::int32_t pid, const AppInfo& app, std::vector<DeskWindow>& accessibility,
                           std::unordered_map<std::string, AccessElement>& elements,
                           Snapshot& snapshot) const {
    const auto windows = read<std::vector<AccessElement>>(
        AccessElement::application(pid).withTimeout(applicationTimeout), AccessAttribute::windows);
    if (!windows) {
        // One application that does not answer makes the snapshot incomplete but does not end the
        // scan.
        snapshot.incomplete = true;
        return;
    }
    for (const AccessElement& found : *windows) {
        const AccessElement element = found.withTimeout(applicationTimeout);
        // An unreadable role compares unequal too, so such an element is skipped.
        if (read<std::string>(element, AccessAttribute::role) != "AXWindow")
            continue;
        const auto bounds = frame(element);
        if (!bounds)
            continue;
        // Minimized takes precedence over hidden. A window that is neither stays `other`, the one
        // state that can become movable here; whether it is visible is for the merge with the
        // server's list to settle.
        DeskWindow::State state = DeskWindow::State::other;
        if (read<bool>(element, AccessAttribute::minimized) == true)
            state = DeskWindow::State::minimized;
        else if (app.hidden)
            state = DeskWindow::State::hidden;
        // The state comes first so that minimized and hidden windows cost no further accessibility
        // calls. An unreadable full-screen flag does not rule a window out.
        const bool movable = state == DeskWindow::State::other &&
                             settable(element, AccessAttribute::position) &&
                             read<bool>(element, AccessAttribute::fullScreen) != true;
        // The list's size is taken before the window is appended, which is what makes the index in
        // the id unique.
        DeskWindow window{accessId(pid, element.hash(), accessibility.size()),
                          pid,
                          app.name,
                          read<std::string>(element, AccessAttribute::title).value_or(""),
                          *bounds,
                          state,
                          movable};
        elements.emplace(window.id, element);
        accessibility.push_back(std::move(window));
    }
}

Snapshot Inventory::scanNow(const std::map<std::int32_t, AppInfo>& apps, const Cancellation& cancel) {
    Snapshot snapshot;
    // Read once and kept in the snapshot, so one scan judges all applications by the same scope.
    snapshot.access = desktop_.scope();

    const std::vector<DeskWindow> server = serverWindows(apps, snapshot);

    std::vector<DeskWindow> accessibility;
    std::unordered_map<std::string, AccessElement> elements;
    bool cutShort = false;
    if (snapshot.access != WindowAccess::none) {
        // Accessory and background processes are asked for their windows only when the server's
        // list holds one of theirs, which spares calls to the many that have none.
        std::unordered_set<std::int32_t> owners;
        for (const DeskWindow& w : server)
            owners.insert(w.pid);
        for (const auto& [pid, app] : apps) {
            if (!app.regular && !owners.contains(pid))
                continue;
            // Cancellation is noticed between applications; a query already under way is finished
            // first.
            if (cancel.cancelled()) {
                cutShort = true;
                break;
            }
            // Under the selected scope an application without a usable bundle identifier cannot be
            // decided on, so it is left out.
            if (snapshot.access == WindowAccess::selected &&
                (!app.bundle || app.bundle->empty() || !desktop_.allows(snapshot.access, app.bundle)))
                continue;
            appWindows(pid, app, accessibility, elements, snapshot);
        }
    }

    std::vector<DeskWindow> merged = DeskWindow::merge(server, accessibility);
    std::unordered_map<std::string, AccessElement> handles;
    for (DeskWindow& m : merged) {
        // The merged flag is only a proposal. It is cleared at once and granted again when the
        // window is visible, the scan is complete and exactly the steps below lead to an element.
        const bool candidate = m.movable && m.state == DeskWindow::State::visible;
        m.movable = false;
        if (!candidate || cutShort)
            continue;
        const DeskWindow* match = WindowFilter::identified(m, server, accessibility);
        if (!match)
            continue;
        const auto element = elements.find(match->id);
        if (element == elements.end())
            continue;
        m.movable = true;
        // Filed under the merged window's id, not the accessibility one, because that is the id a
        // later move brings along.
        handles.emplace(m.id, element->second);
    }

    // A scan cut short saw only part of the desktop: it must not become the record that moves trust.
    if (cutShort) {
        snapshot.incomplete = true;
    } else {
        // Both maps are replaced together, after the movable flags are final: moveNow compares
        // whole windows, so a record copied earlier would differ from what the caller received.
        // The copies must also be made before `merged` is moved into the snapshot.
        handles_ = std::move(handles);
        previous_.clear();
        for (const DeskWindow& m : merged)
            previous_.emplace(m.id, m);
    }
    snapshot.windows = std::move(merged);
    return snapshot;
}

// Compares the request with the remembered scan first, then reads the live window again, and
// writes only when both agree. A false answer does not prove that the window stayed put, since the
// last check comes after the writes.
bool Inventory::moveNow(const DeskWindow& w, const Rect& into, const Cancellation& cancel) {
    if (cancel.cancelled())
        return false;
    const WindowAccess access = desktop_.scope();
    if (access == WindowAccess::none)
        return false;
    if (access == WindowAccess::selected) {
        const auto bundle = bundleOf(w.pid);
        if (!bundle || bundle->empty() || !desktop_.allows(access, bundle))
            return false;
    }
    if (!w.movable)
        return false;
    const auto before = previous_.find(w.id);
    // The whole window must equal the remembered one, so a request built from an older scan is
    // refused even if its id exists again.
    if (before == previous_.end() || !(before->second == w))
        return false;
    const auto handle = handles_.find(w.id);
    if (handle == handles_.end())
        return false;
    const AccessElement& e = handle->second;

    const auto windows = read<std::vector<AccessElement>>(
        AccessElement::application(w.pid).withTimeout(applicationTimeout), AccessAttribute::windows);
    // The element kept from the scan must still be among the application's current windows; a
    // failed read refuses the move.
    if (!windows || std::find(windows->begin(), windows->end(), e) == windows->end())
        return false;
    if (frame(e) != w.frame)
        return false;
    if (read<std::string>(e, AccessAttribute::title).value_or("") != w.title)
        return false;
    // Stricter than the scan: an unreadable minimized flag refuses the move here.
    if (read<bool>(e, AccessAttribute::minimized) != false)
        return false;
    if (read<bool>(e, AccessAttribute::fullScreen) == true)
        return false;
    if (!settable(e, AccessAttribute::position))
        return false;
    const WindowPlacement target = WindowPlacement::of(w.frame, into);
    // Asked before the position is written, so a window that cannot take the new size is not left
    // half moved.
    if (target.resizes && !settable(e, AccessAttribute::size))
        return false;
    // The write returns an error when it fails, so a result that tests true means the position was
    // not accepted.
    if (desktop_.accessibility.write(e, AccessAttribute::position, target.origin))
        return false;
    if (target.resizes)
        desktop_.accessibility.write(e, AccessAttribute::size, target.size); // the re-read decides
    const auto after = frame(e);
    return after && WindowPlacement::confirmed(into, *after);
}

void Inventory::placeNew(ServerWindow window, Rect area, bool launchMain, std::function<bool()> validate,
                         Cancellation cancel, std::function<void(std::optional<bool>)> done) {
    auto placement = std::make_shared<Placement>();
    placement->window = window;
    placement->area = area;
    placement->launchMain = launchMain;
    placement->validate = std::move(validate);
    placement->cancel = std::move(cancel);
    placement->done = std::move(done);
    validateThen(std::move(placement), &Inventory::identify);
}

// Only queues the answer and stops nothing, so each caller returns right after it; that keeps the
// callback to a single call.
void Inventory::finish(const std::shared_ptr<Placement>& placement, std::optional<bool> result) {
    onMain([done = placement->done, result] { done(result); });
}

// The validation runs on the main thread and the next step is queued from there, so the worker
// never waits. Cancellation is checked on the worker afterwards, which also catches a cancel made
// during the hop. Both uses come before any write, hence the answer "nothing changed".
void Inventory::validateThen(std::shared_ptr<Placement> placement,
                             void (Inventory::*next)(std::shared_ptr<Placement>)) {
    onMain([this, placement, next] {
        const bool wanted = placement->validate();
        queue_.async([this, placement, next, wanted] {
            if (!wanted || placement->cancel.cancelled())
                return finish(placement, std::nullopt);
            (this->*next)(placement);
        });
    });
}

// Finds the accessibility element behind a server window, for which the shared key is the process
// and the frame. Every doubt ends the placement with nothing, as no write has happened yet.
void Inventory::identify(std::shared_ptr<Placement> placement) {
    const ServerWindow& s = placement->window;
    const AccessElement application = AccessElement::application(s.key.pid).withTimeout(applicationTimeout);
    std::vector<AccessElement> candidates;
    if (placement->launchMain) {
        const auto main = read<AccessElement>(application, AccessAttribute::mainWindow);
        if (!main)
            return finish(placement, std::nullopt);
        candidates.push_back(*main);
    } else {
        const auto windows = read<std::vector<AccessElement>>(application, AccessAttribute::windows);
        if (!windows)
            return finish(placement, std::nullopt);
        candidates = *windows;
    }
    std::vector<AccessElement> matching;
    for (const AccessElement& candidate : candidates) {
        const AccessElement element = candidate.withTimeout(windowTimeout);
        if (frame(element) == s.frame)
            matching.push_back(element);
    }
    // Two windows of one application lying exactly on top of each other give two matches, and
    // picking one could move the wrong window; no match is refused as well.
    if (matching.size() != 1)
        return finish(placement, std::nullopt);
    const AccessElement e = matching.front();

    // The minimized flag must be readable and false, whereas unreadable full-screen and modal
    // flags pass.
    const bool eligible = read<std::string>(e, AccessAttribute::role) == "AXWindow" &&
                          read<std::string>(e, AccessAttribute::subrole) == "AXStandardWindow" &&
                          read<bool>(e, AccessAttribute::minimized) == false &&
                          read<bool>(e, AccessAttribute::fullScreen) != true &&
                          read<bool>(e, AccessAttribute::modal) != true &&
                          settable(e, AccessAttribute::position);
    if (!eligible)
        return finish(placement, std::nullopt);
    const WindowPlacement target = WindowPlacement::of(s.frame, placement->area);
    if (target.resizes && !settable(e, AccessAttribute::size))
        return finish(placement, std::nullopt);

    // A new reading, since the accessibility calls above took time and other windows may have
    // appeared or closed.
    const auto list = ServerWindow::list(desktop_.windows);
    if (!list)
        return finish(placement, std::nullopt);
    if (placement->launchMain) {
        std::vector<WindowKey> normal;
        for (const ServerWindow& w : *list)
            if (w.key.pid == s.key.pid && w.normalSizeAndLayer)
                normal.push_back(w.key);
        // The application's only normal window must be this one: with key A expected, the list {A}
        // passes, while {A, B} and an empty list do not.
        if (normal != std::vector<WindowKey>{s.key})
            return finish(placement, std::nullopt);
    } else if (!s.unique(*list)) {
        return finish(placement, std::nullopt);
    }
    // The target was computed from the original frame, so a window that moved during the checks is
    // given up.
    if (frame(e) != s.frame)
        return finish(placement, std::nullopt);

    // Kept in the shared record because the second validation hops to the main loop before write
    // takes over.
    placement->element = e;
    placement->target = target;
    validateThen(placement, &Inventory::write);
}

void Inventory::write(std::shared_ptr<Placement> placement) {
    const ServerWindow& s = placement->window;
    // A launch window already inside the area counts as placed and is left untouched.
    if (placement->launchMain && placement->area.contains(s.frame))
        return finish(placement, true);
    const AccessElement& e = placement->element;
    const WindowPlacement& target = placement->target;
    const auto failure = desktop_.accessibility.write(e, AccessAttribute::position, target.origin);
    // A position write that timed out may or may not have landed: only the window server can tell, so
    // it does not count as placed, not even for a freshly launched main window, until it is confirmed.
    const bool unknown = failure && failure->kind == AccessError::Kind::cannotComplete;
    if (failure && !unknown)
        return finish(placement, false);
    // The size follows only a position known to be accepted, and a cancel in between leaves it
    // out.
    if (!failure && target.resizes && !placement->cancel.cancelled())
        desktop_.accessibility.write(e, AccessAttribute::size, target.size); // the confirmation decides
    if (placement->launchMain && !unknown)
        return finish(placement, true);
    confirm(placement);
}

void Inventory::confirm(std::shared_ptr<Placement> placement) {
    // False, not nothing: a write was attempted before this point, so the window may have changed.
    if (placement->cancel.cancelled())
        return finish(placement, false);
    const ServerWindow& s = placement->window;
    // An unreadable list proves nothing either way; it uses up one check and the poll goes on.
    if (const auto list = ServerWindow::list(desktop_.windows)) {
        const auto listed =
            std::find_if(list->begin(), list->end(), [&](const ServerWindow& w) { return w.key == s.key; });
        // A window that closed meanwhile can never be confirmed: the poll goes on at once.
        if (listed == list->end())
            return finish(placement, false);
        if (listed->visible && WindowPlacement::confirmed(placement->area, listed->frame))
            return finish(placement, true);
    }
    // The count rises before the comparison, so the 17th unsettled reading ends the poll. Between
    // 17 readings lie 16 pauses of 0.075, which add up to 1.2 on the loop's clock, besides the
    // time the readings take.
    if (++placement->checks >= confirmations)
        return finish(placement, false);
    // The pause runs on the main loop's clock, so the worker stays free meanwhile.
    onMain([this, placement] {
        // The token is needed again here: onMain guards only the start of the timer, and the
        // inventory may be gone by the time it fires.
        loop_.after(confirmationInterval, [this, placement, alive = alive_.token()] {
            if (!alive.ended())
                queue_.async([this, placement] { confirm(placement); });
        });
    });
}

} // namespace lumaro
