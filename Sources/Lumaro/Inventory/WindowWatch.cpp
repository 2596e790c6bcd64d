// The new-window watcher's poll, its per-window decisions and the device-hub hooks.
#include "Inventory/WindowWatch.h"

#include "TestApp.h"

#include <algorithm>
#include <set>

namespace lumaro {

// Polls for new windows, picks those of test apps that may be moved and places them one after
// another in the destination's area. One shared Tick carries a poll's state through tick, listed
// and visit; callbacks check alive_ before touching the watcher and the poll's cancellation before
// going on. While the watcher lives, a poll has to end in done, because that is what schedules the
// next one. The destination is asked again after a wait, as it may have changed meanwhile. A
// device-hub start shares tracker_, active_ and placed_ with the poll and is told apart by its
// token.
struct WindowWatch::Tick {
    Cancellation poll;
    std::function<void()> done;
    WindowAccess access;
    WatchDestination destination;
    std::vector<ServerWindow> list;
    NewWindows::Keys candidates;
    std::map<std::int32_t, WindowOwner> owners;
};

namespace {

// The poll ends when the destination changed in any way since the list was read; the next one takes over.
bool same(const std::optional<WatchDestination>& now, const WatchDestination& then) {
    return now && *now == then;
}

// Compared as the recognition of test apps compares it, in any letter case.
bool deviceHubBundle(const std::optional<std::string>& bundle) {
    return bundle && TestApp::identify(bundle, "") == TestApp::deviceHub;
}

} // namespace

WindowWatch::WindowWatch(DesktopServices& desktop, MainLoop& loop)
    : desktop_(desktop), loop_(loop), inventory_(desktop, loop) {}

WindowWatch::~WindowWatch() {
    if (poll_)
        poll_->cancel();
    alive_.end();
}

// Forgets the window history and marks the watcher inactive, which also makes hubDestination
// return nothing. The hub, managedMain_ and placed_ are kept.
void WindowWatch::reset() {
    tracker_ = NewWindows();
    active_ = false;
}

// The old poll is cancelled before the new one is posted, so two chains of polls never go on side
// by side. hub_ stays set after the interrupt until endHub is called with its token.
void WindowWatch::restart() {
    if (hub_ && hub_->interrupt)
        hub_->interrupt();
    if (poll_)
        poll_->cancel();
    reset();
    const Cancellation poll;
    poll_ = poll;
    loop_.post([this, alive = alive_.token(), poll] {
        if (!alive.ended())
            loop(poll);
    });
}

// A cancelled poll ends its chain here or in the callbacks below; only restart begins another.
void WindowWatch::loop(Cancellation poll) {
    if (poll.cancelled())
        return;
    tick(poll, [this, alive = alive_.token(), poll] {
        if (alive.ended() || poll.cancelled())
            return;
        // The pause starts after the poll, so a slow placement delays the next poll instead of overlapping.
        loop_.after(interval, [this, alive, poll] {
            if (!alive.ended())
                loop(poll);
        });
    });
}

void WindowWatch::tick(Cancellation poll, std::function<void()> done) {
    const WindowAccess access = desktop_.scope();
    // A changed scope starts the history afresh, so windows seen under the old scope are not
    // judged by it.
    if (access != previousScope_) {
        previousScope_ = access;
        tracker_ = NewWindows();
    }
    const auto d1 = destination();
    // Without access or a destination the poll still calls done, so the watcher keeps asking every
    // interval and resumes by itself.
    if (access == WindowAccess::none || !d1) {
        reset();
        return done();
    }
    auto state = std::make_shared<Tick>();
    state->poll = poll;
    state->done = std::move(done);
    state->access = access;
    state->destination = *d1;
    inventory_.list([this, alive = alive_.token(), state](Inventory::ServerList list) {
        if (!alive.ended())
            listed(state, std::move(list));
    });
}

void WindowWatch::listed(std::shared_ptr<Tick> state, Inventory::ServerList list) {
    if (state->poll.cancelled())
        return state->done();
    if (!list || list->empty()) {
        reset();
        return state->done();
    }
    const auto d = destination();
    // Another display or a changed frame discards the history. Any other change, such as a new
    // area, is taken over below and the poll goes on with it.
    if (!d || d->id != state->destination.id || d->frame != state->destination.frame) {
        reset();
        return state->done();
    }
    active_ = true;
    state->destination = *d;
    NewWindows::Keys all;
    NewWindows::Keys visible;
    for (const ServerWindow& w : *list) {
        all.insert(w.key);
        if (w.visible)
            visible.insert(w.key);
    }
    state->candidates = tracker_.candidates(all, visible, *d, loop_.now());
    state->list = std::move(*list);
    // A set, so a process with three new windows is asked about once.
    std::set<std::int32_t> pids;
    for (const WindowKey& key : state->candidates)
        pids.insert(key.pid);
    if (pids.empty())
        return visit(state, 0);
    // Who owns the new windows is read on the worker, once for the whole poll.
    inventory_.owners({pids.begin(), pids.end()},
                      [this, alive = alive_.token(), state](std::map<std::int32_t, WindowOwner> owners) {
                          if (alive.ended())
                              return;
                          if (state->poll.cancelled())
                              return state->done();
                          state->owners = std::move(owners);
                          visit(state, 0);
                      });
}

// Walks the list from index and returns as soon as a placement starts; its callback calls visit
// again with index + 1, so placements run one at a time. Calling finish settles a window in the
// tracker, while a plain continue leaves it unsettled.
void WindowWatch::visit(std::shared_ptr<Tick> state, std::size_t index) {
    const WatchDestination& d = state->destination;
    for (; index < state->list.size(); ++index) {
        const ServerWindow& w = state->list[index];
        if (!state->candidates.contains(w.key))
            continue;
        if (state->poll.cancelled() || !same(destination(), d))
            return state->done();
        const auto known = state->owners.find(w.key.pid);
        if (known == state->owners.end() || !known->second.testApp)
            continue;
        const WindowOwner owner = known->second;
        const auto& bundle = owner.bundle;
        // The hub's own window is settled without being moved, and so is any device-hub window
        // while a start is running, since that start handles it. An empty managedMain_ equals no
        // key.
        if (managedMain_ == w.key || (hub_ && deviceHubBundle(bundle))) {
            tracker_.finish(w.key);
            continue;
        }
        if (state->access == WindowAccess::selected) {
            // With selected access an unknown bundle is left unsettled, whereas an empty or
            // disallowed one is settled below.
            if (!bundle)
                continue;
            if (bundle->empty() || !desktop_.allows(state->access, bundle)) {
                tracker_.finish(w.key);
                continue;
            }
        }
        if (!w.unique(state->list))
            continue;
        // A window already inside the area is settled but does not count as placed.
        if (d.area.contains(w.frame)) {
            tracker_.finish(w.key);
            continue;
        }
        // Captures copies of the destination and owner, so the check compares against what held
        // when the placement began.
        auto validate = [this, alive = alive_.token(), d, owner] {
            return !alive.ended() && wanted(d, owner);
        };
        inventory_.placeNew(w, d.area, false, std::move(validate), state->poll,
                            [this, alive = alive_.token(), state, index](std::optional<bool> r) {
                                if (alive.ended())
                                    return;
                                if (state->poll.cancelled())
                                    return state->done();
                                const WindowKey key = state->list[index].key;
                                // No result leaves the window unsettled, false settles it, and
                                // true settles and counts it.
                                if (r)
                                    tracker_.finish(key);
                                if (r == true)
                                    ++placed_;
                                visit(state, index + 1);
                            });
        return;
    }
    state->done();
}

// Repeats the conditions of visit against the present destination and scope, because both may
// change while a placement is under way.
bool WindowWatch::wanted(const WatchDestination& d, const WindowOwner& owner) const {
    if (!same(destination(), d) || !owner.testApp)
        return false;
    const WindowAccess access = desktop_.scope();
    if (access == WindowAccess::none)
        return false;
    if (access == WindowAccess::all)
        return true;
    return owner.bundle && !owner.bundle->empty() && desktop_.allows(access, owner.bundle);
}

bool WindowWatch::deviceHubReady(bool hubAvailable) const {
    return active_ && !hub_ && destination().has_value() && hubAvailable;
}

// Tokens count up from 1 and are not reused, so a late call from an earlier start can be told from
// the present one.
int WindowWatch::beginHub(std::function<void()> interrupt) {
    hub_ = Hub{++hubTokens_, std::move(interrupt)};
    return hub_->token;
}

WindowWatch::Destination WindowWatch::hubDestination(int token) const {
    return [this, alive = alive_.token(), token]() -> std::optional<WatchDestination> {
        if (alive.ended() || !active_ || !hub_ || hub_->token != token)
            return std::nullopt;
        return destination();
    };
}

// If start 1 ends after start 2 began, hub_ stays with 2, yet the window and the move of start 1
// are still recorded.
void WindowWatch::endHub(int token, std::optional<WindowKey> firstWindow, bool moved) {
    if (firstWindow) {
        managedMain_ = firstWindow;
        tracker_.finish(*firstWindow);
    }
    if (hub_ && hub_->token == token)
        hub_.reset();
    if (moved)
        ++placed_;
}

} // namespace lumaro
