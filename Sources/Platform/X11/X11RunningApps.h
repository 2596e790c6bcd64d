// The running applications on X11: processes that own a client window plus our own children.
#pragma once

#include "RunningApps.h"

#include <map>
#include <memory>
#include <optional>

class QSocketNotifier;

namespace lumaro {

class X11Connection;

class X11RunningApps final : public RunningApps {
public:
    /// `connection` answers the queries and must outlive this object; `events` is a connection of its
    /// own that reports focus changes on the thread that creates this object, which runs a Qt event loop.
    X11RunningApps(const X11Connection& connection, std::unique_ptr<X11Connection> events);
    ~X11RunningApps() override;

    std::vector<RunningApp> apps() const override;
    std::optional<RunningApp> app(int32_t pid) const override;
    std::map<int32_t, IconImage> icons(const std::vector<int32_t>& pids, int edge) const override;
    std::optional<int32_t> frontmost() const override;
    int subscribe(ActivationHandler handler) override;
    void unsubscribe(int token) override;

private:
    /// The running apps, or only the one of `only`: one window-list read either way, but no process or
    /// bundle reads for the others.
    std::vector<RunningApp> collect(std::optional<int32_t> only) const;

    void focusChanged();

    const X11Connection& connection_;
    std::unique_ptr<X11Connection> events_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::map<int, ActivationHandler> handlers_;
    int nextToken_ = 1;
    std::optional<int32_t> last_;
};

} // namespace lumaro
