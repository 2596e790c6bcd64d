// The in-memory desktop: windows front to back, apps, pointer and the failures tests ask for.
#include "Fakes/FakeDesktop.h"

#include <algorithm>

namespace lumaro {

namespace {

// Builds the errors the model works out for itself; those a test asks for are stored ready-made
// and returned as given.
AccessError error(AccessError::Kind kind, std::string message) {
    return {kind, std::move(message)};
}

// True for attributes that belong to a window, false for the two that only an application has. An
// attribute added to the enum counts as a window attribute unless it is excluded here, and
// injected() relies on that split.
bool windowAttribute(AccessAttribute attribute) {
    return attribute != AccessAttribute::windows && attribute != AccessAttribute::mainWindow;
}

} // namespace

void FakeDesktop::add(FakeWindow window) {
    std::lock_guard lock(mutex_);
    // Numbers are not checked for duplicates: find() and window() give the frontmost match, while
    // update() and remove() touch every match.
    windows_.push_back(std::move(window));
}

void FakeDesktop::remove(int64_t number) {
    std::lock_guard lock(mutex_);
    std::erase_if(windows_, [&](const FakeWindow& w) { return w.number == number; });
}

void FakeDesktop::raise(int64_t number) {
    std::lock_guard lock(mutex_);
    const auto it = std::find_if(windows_.begin(), windows_.end(),
                                 [&](const FakeWindow& w) { return w.number == number; });
    // Rotating only the range up to the window keeps the order of the others: raising C in A, B,
    // C, D gives C, A, B, D. An unknown number changes nothing.
    if (it != windows_.end())
        std::rotate(windows_.begin(), it, it + 1);
}

// The change runs with the mutex held, and the mutex is not recursive, so the callback must work
// on the window it is given and not call back into the desktop.
void FakeDesktop::update(int64_t number, const std::function<void(FakeWindow&)>& change) {
    std::lock_guard lock(mutex_);
    for (FakeWindow& w : windows_)
        if (w.number == number)
            change(w);
}

std::optional<FakeWindow> FakeDesktop::find(int64_t number) const {
    std::lock_guard lock(mutex_);
    for (const FakeWindow& w : windows_)
        if (w.number == number)
            return w;
    return std::nullopt;
}

// A separate flag is needed because an empty optional is itself an answer, meaning that the server
// gives no list. Accessibility calls keep answering from the windows.
void FakeDesktop::replaceServerList(std::optional<std::vector<WindowInfo>> list) {
    std::lock_guard lock(mutex_);
    replaced_ = true;
    replacement_ = std::move(list);
}

void FakeDesktop::modelServerList() {
    std::lock_guard lock(mutex_);
    replaced_ = false;
    replacement_.reset();
}

void FakeDesktop::onServerList(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    listHook_ = std::move(hook);
}

void FakeDesktop::failRead(AccessElement element, std::optional<AccessAttribute> attribute,
                           AccessError error) {
    std::lock_guard lock(mutex_);
    // Entries pile up and injected() returns the first match, so a later failure for the same
    // element and attribute has no effect until clearFailures().
    readFailures_.emplace_back(element, attribute, std::move(error));
}

void FakeDesktop::failWrite(int64_t window, AccessAttribute attribute, AccessError error, bool applied) {
    std::lock_guard lock(mutex_);
    // Keyed by window and attribute, so asking again replaces the earlier failure, unlike
    // failRead().
    writeFailures_[{window, attribute}] = {std::move(error), applied};
}

void FakeDesktop::setUnresponsive(int32_t pid, bool unresponsive) {
    std::lock_guard lock(mutex_);
    // Removing the process first keeps it listed at most once, however often it is set.
    std::erase(unresponsive_, pid);
    if (unresponsive)
        unresponsive_.push_back(pid);
}

// Resets failures only; a replaced server list, the list hook and the recorded calls stay.
void FakeDesktop::clearFailures() {
    std::lock_guard lock(mutex_);
    readFailures_.clear();
    writeFailures_.clear();
    unresponsive_.clear();
}

std::vector<FakeDesktop::Call> FakeDesktop::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

void FakeDesktop::clearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

void FakeDesktop::addApp(RunningApp app) {
    std::lock_guard lock(mutex_);
    // The key is read before the contents move, since std::move is only a cast and the assignment
    // runs last. An app already stored under this process id is replaced.
    apps_[app.pid] = std::move(app);
}

void FakeDesktop::removeApp(int32_t pid) {
    std::lock_guard lock(mutex_);
    apps_.erase(pid);
}

// The callback runs under the lock and should leave the pid alone, because the map key does not
// follow it.
void FakeDesktop::updateApp(int32_t pid, const std::function<void(RunningApp&)>& change) {
    std::lock_guard lock(mutex_);
    if (const auto it = apps_.find(pid); it != apps_.end())
        change(it->second);
}

void FakeDesktop::setIcon(int32_t pid, std::optional<IconImage> icon) {
    std::lock_guard lock(mutex_);
    if (icon)
        icons_[pid] = std::move(*icon);
    else
        icons_.erase(pid);
}

std::vector<int32_t> FakeDesktop::iconRequests() const {
    std::lock_guard lock(mutex_);
    return iconRequests_;
}

void FakeDesktop::activate(std::optional<int32_t> pid) {
    std::vector<ActivationHandler> handlers;
    {
        std::lock_guard lock(mutex_);
        // Activating the process that is already frontmost notifies nobody, and neither does
        // passing nothing while none is frontmost.
        if (frontmost_ == pid)
            return;
        frontmost_ = pid;
        // Copying the handlers lets one subscribe or unsubscribe during the notification without
        // disturbing the loop. A handler removed after the copy still gets this call.
        for (const auto& [token, handler] : handlers_)
            handlers.push_back(handler);
    }
    // Outside the lock: a handler may read the desktop.
    for (const ActivationHandler& handler : handlers)
        handler(pid);
}

void FakeDesktop::movePointer(std::optional<Point> location) {
    std::lock_guard lock(mutex_);
    pointer_ = location;
}

// A minimized window stays in the list but counts as off screen. The frame is the server's own, so
// it can differ from the one accessibility reports through accessFrame.
WindowInfo FakeDesktop::entry(const FakeWindow& w) const {
    return {w.pid, w.number, w.frame, w.layer, w.alpha, w.onScreen && !w.minimized, w.title};
}

std::optional<std::vector<WindowInfo>> FakeDesktop::windows() const {
    std::function<void()> hook;
    {
        // The lock is taken twice, once to copy the hook and again to build the list, so whatever
        // the hook changes already shows in this answer.
        std::lock_guard lock(mutex_);
        hook = listHook_;
    }
    if (hook)
        hook();
    std::lock_guard lock(mutex_);
    if (replaced_)
        return replacement_;
    std::vector<WindowInfo> list;
    for (const FakeWindow& w : windows_)
        list.push_back(entry(w));
    return list;
}

std::optional<WindowInfo> FakeDesktop::window(int64_t number) const {
    std::lock_guard lock(mutex_);
    // A replaced list governs single lookups too, and one without a value finds no window. The
    // list hook does not run here.
    if (replaced_) {
        if (replacement_)
            for (const WindowInfo& info : *replacement_)
                if (info.number == number)
                    return info;
        return std::nullopt;
    }
    for (const FakeWindow& w : windows_)
        if (w.number == number)
            return entry(w);
    return std::nullopt;
}

// Call with the mutex held: the pointer leads into windows_ and lasts only until that vector
// changes. Process and number must both match, and a window not marked accessible counts as
// missing.
const FakeWindow* FakeDesktop::windowOf(const AccessElement& element) const {
    for (const FakeWindow& w : windows_)
        if (w.number == element.window && w.pid == element.pid && w.accessible)
            return &w;
    return nullptr;
}

// Decides whether a call fails before it does any work; the caller holds the mutex. The order
// matters: an unresponsive process beats a requested failure, which beats a missing element, so
// failures can be injected even for elements that do not exist.
std::optional<AccessError> FakeDesktop::injected(const AccessElement& element,
                                                 AccessAttribute attribute) const {
    if (std::find(unresponsive_.begin(), unresponsive_.end(), element.pid) != unresponsive_.end())
        return error(AccessError::Kind::cannotComplete, "The application did not answer in time.");
    for (const auto& [failing, which, failure] : readFailures_)
        if (failing == element && (!which || *which == attribute))
            return failure;
    // An application is known if it was added or if it owns any window, even an inaccessible one,
    // so tests may add windows without calling addApp().
    const bool known = element.isApplication()
                           ? apps_.contains(element.pid) ||
                                 std::any_of(windows_.begin(), windows_.end(),
                                             [&](const FakeWindow& w) { return w.pid == element.pid; })
                           : windowOf(element) != nullptr;
    if (!known)
        return error(AccessError::Kind::invalidElement, "The element no longer exists.");
    // Equal values mean a mismatch. A title asked of an application compares true with true and
    // fails; the window list asked of it compares true with false and passes.
    if (element.isApplication() == windowAttribute(attribute))
        return error(AccessError::Kind::attributeUnsupported, std::string("The element has no attribute ") +
                                                                  std::string(attributeName(attribute)) +
                                                                  ".");
    return std::nullopt;
}

AccessResult<AccessValue> FakeDesktop::read(const AccessElement& element, AccessAttribute attribute) const {
    std::lock_guard lock(mutex_);
    // Recorded before the failure check, so failed calls appear in calls() as well.
    calls_.push_back({Call::Kind::read, element, attribute, std::nullopt});
    if (auto failure = injected(element, attribute))
        return *failure;
    if (element.isApplication()) {
        std::vector<AccessElement> list;
        for (const FakeWindow& w : windows_)
            if (w.pid == element.pid && w.accessible)
                list.push_back({w.pid, w.number, 0});
        if (attribute == AccessAttribute::windows)
            return AccessValue(list);
        // The main window is the frontmost accessible one that is not minimized, whereas the list
        // above includes minimized windows.
        for (const FakeWindow& w : windows_)
            if (w.pid == element.pid && w.accessible && !w.minimized)
                return AccessValue(AccessElement{w.pid, w.number, 0});
        return error(AccessError::Kind::noValue, "The application has no main window.");
    }
    // injected() has already rejected elements without a window and the lock is still held, so the
    // pointer cannot be null.
    const FakeWindow& w = *windowOf(element);
    const Rect frame = w.accessFrame.value_or(w.frame);
    switch (attribute) {
    case AccessAttribute::role:
        return AccessValue(std::string("AXWindow"));
    case AccessAttribute::subrole:
        return AccessValue(w.subrole);
    case AccessAttribute::position:
        return AccessValue(Point{frame.x, frame.y});
    case AccessAttribute::size:
        return AccessValue(Size{frame.width, frame.height});
    case AccessAttribute::title:
        return AccessValue(w.title);
    case AccessAttribute::minimized:
        return AccessValue(w.minimized);
    case AccessAttribute::fullScreen:
        return AccessValue(w.fullScreen);
    case AccessAttribute::modal:
        return AccessValue(w.modal);
    // injected() turns these away for window elements; listing them keeps the switch complete.
    case AccessAttribute::windows:
    case AccessAttribute::mainWindow:
        break;
    }
    return error(AccessError::Kind::attributeUnsupported, "Unknown attribute.");
}

AccessResult<bool> FakeDesktop::settable(const AccessElement& element, AccessAttribute attribute) const {
    std::lock_guard lock(mutex_);
    calls_.push_back({Call::Kind::settable, element, attribute, std::nullopt});
    if (auto failure = injected(element, attribute))
        return *failure;
    if (element.isApplication())
        return false;
    const FakeWindow& w = *windowOf(element);
    if (attribute == AccessAttribute::position)
        return w.positionSettable;
    if (attribute == AccessAttribute::size)
        return w.sizeSettable;
    return false;
}

std::optional<AccessError> FakeDesktop::write(const AccessElement& element, AccessAttribute attribute,
                                              const AccessValue& value) {
    std::lock_guard lock(mutex_);
    calls_.push_back({Call::Kind::write, element, attribute, value});
    if (auto failure = injected(element, attribute))
        return failure;
    // The cast is legal because this method is not const, so the windows themselves are not const
    // objects.
    FakeWindow& w = const_cast<FakeWindow&>(*windowOf(element));
    const Point* point = std::get_if<Point>(&value);
    const Size* size = std::get_if<Size>(&value);
    // The value's type must suit the attribute and the window must allow the change. The move
    // below depends on this: without a point, there is certainly a size.
    const bool fits = (attribute == AccessAttribute::position && point && w.positionSettable) ||
                      (attribute == AccessAttribute::size && size && w.sizeSettable);
    if (!fits)
        return error(AccessError::Kind::illegalArgument,
                     std::string("Cannot write ") + std::string(attributeName(attribute)) + ".");
    std::optional<AccessError> result;
    // Looked up only after the checks above, so an illegal write reports illegalArgument even when
    // a failure was requested.
    if (const auto it = writeFailures_.find({w.number, attribute}); it != writeFailures_.end()) {
        result = it->second.error;
        if (!it->second.applied)
            return result;
    }
    // Both frames take the new values so that the server and accessibility agree on what was
    // written; the second pointer is null when the window has no separate accessibility frame.
    for (Rect* frame : {&w.frame, w.accessFrame ? &*w.accessFrame : nullptr}) {
        if (!frame)
            continue;
        if (point) {
            frame->x = point->x;
            frame->y = point->y;
        } else {
            frame->width = size->width;
            frame->height = size->height;
        }
    }
    // Empty on success, or the requested error when the change was applied all the same.
    return result;
}

RunningApp FakeDesktop::withState(RunningApp app) const {
    // Derived from frontmost_ on each read, so an active flag passed to addApp() has no effect.
    app.active = frontmost_ == app.pid;
    return app;
}

std::vector<RunningApp> FakeDesktop::apps() const {
    std::lock_guard lock(mutex_);
    ++appListReads_;
    std::vector<RunningApp> list;
    // The map yields apps by ascending process id, not by order of adding or activation.
    for (const auto& [pid, app] : apps_)
        list.push_back(withState(app));
    return list;
}

std::optional<RunningApp> FakeDesktop::app(int32_t pid) const {
    std::lock_guard lock(mutex_);
    ++appReads_;
    if (const auto it = apps_.find(pid); it != apps_.end())
        return withState(it->second);
    return std::nullopt;
}

int FakeDesktop::appListReads() const {
    std::lock_guard lock(mutex_);
    return appListReads_;
}

int FakeDesktop::appReads() const {
    std::lock_guard lock(mutex_);
    return appReads_;
}

std::map<int32_t, IconImage> FakeDesktop::icons(const std::vector<int32_t>& pids, int) const {
    std::lock_guard lock(mutex_);
    std::map<int32_t, IconImage> found;
    for (int32_t pid : pids) {
        // Requests are logged before the lookup, repeats and misses included: asking for 3, 3 and
        // 9 when only 3 has an icon logs three requests and returns one image. The edge length is
        // ignored.
        iconRequests_.push_back(pid);
        if (const auto it = icons_.find(pid); it != icons_.end())
            found.emplace(pid, it->second);
    }
    return found;
}

std::optional<int32_t> FakeDesktop::frontmost() const {
    std::lock_guard lock(mutex_);
    return frontmost_;
}

int FakeDesktop::subscribe(ActivationHandler handler) {
    std::lock_guard lock(mutex_);
    // Tokens count up from 1 and are not reused, so a stale token cannot remove a later
    // subscriber.
    const int token = nextToken_++;
    handlers_[token] = std::move(handler);
    return token;
}

void FakeDesktop::unsubscribe(int token) {
    std::lock_guard lock(mutex_);
    handlers_.erase(token);
}

std::optional<Point> FakeDesktop::location() const {
    std::lock_guard lock(mutex_);
    return pointer_;
}

} // namespace lumaro
