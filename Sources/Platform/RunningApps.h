// The running applications, the frontmost one and notifications when another one becomes active.
#pragma once

#include "IconImage.h"
#include "RunningApp.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace lumaro {

/// apps(), app(), frontmost() and icons() may be called from any thread; subscriptions belong to the main
/// thread.
class RunningApps {
public:
    /// Called with the process id of the newly active application, nothing when no application is active.
    using ActivationHandler = std::function<void(std::optional<int32_t> pid)>;

    virtual ~RunningApps() = default;

    /// Every running application, read afresh.
    virtual std::vector<RunningApp> apps() const = 0;

    /// The application with this process id; nothing when no such application runs.
    virtual std::optional<RunningApp> app(int32_t pid) const = 0;

    /// The icons of the applications `pids`, each the one its windows offer that suits an edge of `edge`
    /// pixels best; an application without an icon is left out.
    virtual std::map<int32_t, IconImage> icons(const std::vector<int32_t>& pids, int edge) const = 0;

    /// The process id of the application whose window has the focus.
    virtual std::optional<int32_t> frontmost() const = 0;

    /// Calls `handler` on the subscriber's thread (the main thread) whenever the active application
    /// changes; the returned token ends the subscription with unsubscribe.
    virtual int subscribe(ActivationHandler handler) = 0;
    virtual void unsubscribe(int token) = 0;
};

} // namespace lumaro
