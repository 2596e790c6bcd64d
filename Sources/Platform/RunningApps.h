// The running applications, the frontmost one and notifications when another one becomes active.
#pragma once

#include "RunningApp.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace lumaro {

/// apps(), app() and frontmost() may be called from any thread; subscriptions belong to the main thread.
class RunningApps {
public:
    /// Called with the process id of the newly active application, nothing when no application is active.
    using ActivationHandler = std::function<void(std::optional<int32_t> pid)>;

    virtual ~RunningApps() = default;

    /// Every running application, read afresh.
    virtual std::vector<RunningApp> apps() const = 0;

    /// The application with this process id; nothing when no such application runs.
    virtual std::optional<RunningApp> app(int32_t pid) const = 0;

    /// The process id of the application whose window has the focus.
    virtual std::optional<int32_t> frontmost() const = 0;

    /// Calls `handler` on the subscriber's thread (the main thread) whenever the active application
    /// changes; the returned token ends the subscription with unsubscribe.
    virtual int subscribe(ActivationHandler handler) = 0;
    virtual void unsubscribe(int token) = 0;
};

} // namespace lumaro
