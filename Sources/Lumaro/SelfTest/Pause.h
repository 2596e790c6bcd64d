// An awaitable pause on the main loop's clock, so that coroutines sleep on virtual time in tests.
#pragma once

#include "MainLoop.h"

#include <coroutine>

namespace lumaro {

/// `const Pause pause{loop, seconds}; co_await pause;` resumes on the main thread once the time has passed.
/// The loop must run the timer; the awaiting coroutine checks its own cancellation after resuming.
struct Pause {
    MainLoop& loop;
    double seconds = 0;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const {
        loop.after(seconds, [handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}
};

} // namespace lumaro
