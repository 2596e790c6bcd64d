// A desktop in memory behind every desktop interface: tests add windows and apps and ask for failures.
#pragma once

#include "Accessibility.h"
#include "Fakes/FakeWindow.h"
#include "Pointer.h"
#include "RunningApps.h"
#include "WindowServer.h"

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

namespace lumaro {

/// Thread-safe: an inventory may read it on its worker while the test changes it.
class FakeDesktop final : public WindowServer, public Accessibility, public RunningApps, public Pointer {
public:
    /// One accessibility call, recorded with the element's time-out as the caller set it.
    struct Call {
        enum class Kind { read, settable, write };
        Kind kind = Kind::read;
        AccessElement element;
        AccessAttribute attribute = AccessAttribute::windows;
        std::optional<AccessValue> value;

        friend bool operator==(const Call&, const Call&) = default;
    };

    // Windows, kept front to back.
    /// Adds `window` behind the windows already there.
    void add(FakeWindow window);
    void remove(int64_t number);
    /// Brings the window to the front.
    void raise(int64_t number);
    void update(int64_t number, const std::function<void(FakeWindow&)>& change);
    std::optional<FakeWindow> find(int64_t number) const;

    /// From now on the window server answers exactly `list` (nothing: it gives no list), whatever the
    /// windows are; modelServerList() returns to answering from the windows.
    void replaceServerList(std::optional<std::vector<WindowInfo>> list);
    void modelServerList();
    /// Runs before every window-server list is read, outside the desktop's lock, so it may change the
    /// desktop (a window that arrives late).
    void onServerList(std::function<void()> hook);

    // Failures on demand.
    /// Reads of `attribute` (every attribute when nothing) on the element fail with `error`.
    void failRead(AccessElement element, std::optional<AccessAttribute> attribute, AccessError error);
    /// Writes of `attribute` on the window fail with `error`; with `applied` the change still happens.
    void failWrite(int64_t window, AccessAttribute attribute, AccessError error, bool applied = false);
    /// Every accessibility call on the process's elements fails with cannotComplete.
    void setUnresponsive(int32_t pid, bool unresponsive);
    void clearFailures();

    std::vector<Call> calls() const;
    void clearCalls();
    /// How often the running apps were listed (apps()) and asked for one process (app()).
    int appListReads() const;
    int appReads() const;

    // Applications.
    void addApp(RunningApp app);
    void removeApp(int32_t pid);
    void updateApp(int32_t pid, const std::function<void(RunningApp&)>& change);
    /// The icon the process's windows offer from now on; nothing: none.
    void setIcon(int32_t pid, std::optional<IconImage> icon);
    /// Every process asked for its icon, in the order asked.
    std::vector<int32_t> iconRequests() const;
    /// Makes `pid` the frontmost application (nothing: none) and notifies the subscribers on this thread.
    void activate(std::optional<int32_t> pid);

    void movePointer(std::optional<Point> location);

    // WindowServer
    std::optional<std::vector<WindowInfo>> windows() const override;
    std::optional<WindowInfo> window(int64_t number) const override;

    // Accessibility
    AccessResult<AccessValue> read(const AccessElement& element, AccessAttribute attribute) const override;
    AccessResult<bool> settable(const AccessElement& element, AccessAttribute attribute) const override;
    std::optional<AccessError> write(const AccessElement& element, AccessAttribute attribute,
                                     const AccessValue& value) override;

    // RunningApps
    std::vector<RunningApp> apps() const override;
    std::optional<RunningApp> app(int32_t pid) const override;
    std::map<int32_t, IconImage> icons(const std::vector<int32_t>& pids, int edge) const override;
    std::optional<int32_t> frontmost() const override;
    int subscribe(ActivationHandler handler) override;
    void unsubscribe(int token) override;

    // Pointer
    std::optional<Point> location() const override;

private:
    struct WriteFailure {
        AccessError error;
        bool applied = false;
    };

    WindowInfo entry(const FakeWindow& window) const;
    const FakeWindow* windowOf(const AccessElement& element) const;
    std::optional<AccessError> injected(const AccessElement& element, AccessAttribute attribute) const;
    RunningApp withState(RunningApp app) const;

    mutable std::mutex mutex_;
    std::vector<FakeWindow> windows_;
    bool replaced_ = false;
    std::optional<std::vector<WindowInfo>> replacement_;
    std::function<void()> listHook_;
    std::vector<std::tuple<AccessElement, std::optional<AccessAttribute>, AccessError>> readFailures_;
    std::map<std::pair<int64_t, AccessAttribute>, WriteFailure> writeFailures_;
    std::vector<int32_t> unresponsive_;
    mutable std::vector<Call> calls_;
    mutable int appListReads_ = 0;
    mutable int appReads_ = 0;
    std::map<int32_t, RunningApp> apps_;
    std::optional<int32_t> frontmost_;
    std::map<int32_t, IconImage> icons_;
    mutable std::vector<int32_t> iconRequests_;
    std::map<int, ActivationHandler> handlers_;
    int nextToken_ = 1;
    std::optional<Point> pointer_;
};

} // namespace lumaro
