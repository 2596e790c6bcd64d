// Running applications from the owners of client windows and /proc; activation from _NET_ACTIVE_WINDOW.
#include "X11/X11RunningApps.h"

#include "Bundles/ExecutableBundle.h"
#include "Posix/ProcessInfo.h"
#include "X11/X11Connection.h"

#include <QSocketNotifier>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

namespace lumaro {

namespace {

// Groups the window stack by owner pid, adds this process's children and fills in the details from
// process information to list applications, and tells subscribers when the frontmost pid changes.
// Queries go over the borrowed connection, while a second, owned one only wakes the Qt notifier.
// Each wake-up leads to focusChanged, which asks for the current pid and compares it with last_,
// so a report alone does not reach the handlers.
constexpr double queryTimeout = 2.0;

// A taskbar entry is what makes an application regular on X11.
bool regularWindow(const X11Window& w) {
    return w.managed && w.type == X11Window::Type::normal && !w.skipTaskbar;
}

} // namespace

X11RunningApps::X11RunningApps(const X11Connection& connection, std::unique_ptr<X11Connection> events)
    : connection_(connection), events_(std::move(events)) {
    last_ = frontmost();
    if (!events_)
        return;
    events_->watchActiveWindow();
    notifier_ = std::make_unique<QSocketNotifier>(events_->descriptor(), QSocketNotifier::Read);
    // The notifier is also the context object, so the lambda holding this is disconnected when the
    // notifier is destroyed.
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this] { focusChanged(); });
    // Reports that arrived before the notifier existed are already queued inside xcb.
    focusChanged();
}

X11RunningApps::~X11RunningApps() = default;

void X11RunningApps::focusChanged() {
    if (!events_->activeWindowChanged())
        return;
    const auto now = frontmost();
    // Moving between two windows of pid 40 gives 40 both times and calls nobody. A failed query
    // reads as nullopt, so after a known pid it is passed on as a change.
    if (now == last_)
        return;
    // Stored before the handlers run, so a nested call compares with the new value.
    last_ = now;
    // A handler may unsubscribe itself: call a copy.
    const auto handlers = handlers_;
    for (const auto& [token, handler] : handlers)
        handler(now);
}

std::vector<RunningApp> X11RunningApps::apps() const {
    return collect(std::nullopt);
}

std::vector<RunningApp> X11RunningApps::collect(std::optional<int32_t> only) const {
    const auto stack = connection_.stack(X11Connection::after(queryTimeout));
    // Keeps the stack's front-to-back order, which the map would lose by sorting on pid: windows
    // owned by 70, 30, 70 give 70, 30.
    std::vector<int32_t> order;
    std::map<int32_t, std::vector<const X11Window*>> windowsOf;
    if (stack)
        for (const X11Window& w : *stack)
            if (w.pid) {
                if (!windowsOf.contains(*w.pid))
                    order.push_back(*w.pid);
                // These pointers lead into stack, which must stay alive and unmoved until the list
                // is built.
                windowsOf[*w.pid].push_back(&w);
            }
    const auto self = static_cast<int32_t>(getpid());
    if (only) {
        // One process: whether it is a child of ours needs no walk through /proc.
        const auto process = windowsOf.contains(*only) ? std::nullopt : ProcessInfo::read(*only);
        if (process && process->parent == self) {
            order.push_back(*only);
            // Creates an empty window list, so a child without windows still gets an entry.
            windowsOf[*only];
        }
    } else {
        for (int32_t child : ProcessInfo::children(self))
            if (!windowsOf.contains(child)) {
                order.push_back(child);
                windowsOf[child];
            }
    }
    const auto front = frontmost();
    std::vector<RunningApp> list;
    for (int32_t pid : order) {
        if (only && pid != *only)
            continue;
        const auto process = ProcessInfo::read(pid);
        if (!process)
            continue; // an owner we cannot see, such as a process of another machine
        RunningApp app;
        app.pid = pid;
        app.executable = process->executable;
        // The frontmost window with a class name decides; without one the executable's file name
        // is used, then the process's command.
        for (const X11Window* w : windowsOf[pid])
            if (app.name.empty() && !w->className.empty())
                app.name = w->className;
        if (app.name.empty())
            app.name = app.executable.empty() ? process->command
                                              : std::filesystem::path(app.executable).filename().string();
        if (const auto bundle = ExecutableBundle::of(app.executable)) {
            app.bundlePath = bundle->folder.string();
            app.bundle = bundle->identifier;
        }
        // With no windows this is false, so a windowless child is listed but not regular.
        app.regular = std::any_of(windowsOf[pid].begin(), windowsOf[pid].end(),
                                  [](const X11Window* w) { return regularWindow(*w); });
        app.active = front == pid;
        app.terminated = process->zombie;
        app.launched = process->started;
        list.push_back(std::move(app));
    }
    return list;
}

std::optional<RunningApp> X11RunningApps::app(int32_t pid) const {
    auto list = collect(pid);
    if (list.empty())
        return std::nullopt;
    return std::move(list.front());
}

std::map<int32_t, IconImage> X11RunningApps::icons(const std::vector<int32_t>& pids, int edge) const {
    const auto deadline = X11Connection::after(queryTimeout);
    std::map<int32_t, IconImage> result;
    if (pids.empty())
        return result;
    const auto stack = connection_.stack(deadline);
    if (!stack)
        return result;
    // The application's taskbar windows first: a dialog or a menu may carry another icon or none.
    std::map<int32_t, std::vector<uint32_t>> windowsOf;
    // The first pass collects taskbar windows and the second the rest, each in stacking order, so
    // every group starts with its preferred windows.
    for (const bool regular : {true, false})
        for (const X11Window& w : *stack)
            if (w.pid && regularWindow(w) == regular)
                windowsOf[*w.pid].push_back(w.id);
    std::vector<int32_t> asked;
    std::vector<std::vector<uint32_t>> groups;
    for (int32_t pid : pids)
        if (const auto it = windowsOf.find(pid); it != windowsOf.end()) {
            // asked and groups grow together, so icon i belongs to asked[i]; pids without windows
            // are left out.
            asked.push_back(pid);
            groups.push_back(it->second);
        }
    const auto found = connection_.icons(groups, edge, deadline);
    if (!found)
        return result;
    for (std::size_t i = 0; i < asked.size(); ++i)
        if ((*found)[i])
            result.emplace(asked[i], std::move(*(*found)[i]));
    return result;
}

std::optional<int32_t> X11RunningApps::frontmost() const {
    // One deadline covers both requests, so together they share the two seconds.
    const auto deadline = X11Connection::after(queryTimeout);
    const auto active = connection_.activeWindow(deadline);
    if (!active || !*active)
        return std::nullopt;
    const auto w = connection_.window(**active, deadline);
    if (!w)
        return std::nullopt;
    return w->pid;
}

int X11RunningApps::subscribe(ActivationHandler handler) {
    const int token = nextToken_++;
    handlers_[token] = std::move(handler);
    return token;
}

void X11RunningApps::unsubscribe(int token) {
    handlers_.erase(token);
}

} // namespace lumaro
