// The main thread's event loop as workers and timers reach it: queued calls and calls after a delay.
#pragma once

#include <functional>

namespace lumaro {

class MainLoop {
public:
    virtual ~MainLoop() = default;

    /// Runs `job` on the main thread soon, after what is already queued. Callable from any thread.
    virtual void post(std::function<void()> job) = 0;

    /// Runs `job` on the main thread once `seconds` have passed on the monotonic clock. Main thread only.
    virtual void after(double seconds, std::function<void()> job) = 0;

    /// Seconds on the loop's monotonic clock (the system uptime for the real loop).
    virtual double now() const = 0;
};

} // namespace lumaro
