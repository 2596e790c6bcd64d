// Lets a coroutine await an operation that answers through a callback on the main thread.
#pragma once

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace lumaro {

/// `start` receives the answer callback; it may answer at once or later, once, on the awaiting thread.
/// An operation that never answers leaves the coroutine suspended.
template <class T> class CallbackAwaiter {
public:
    explicit CallbackAwaiter(std::function<void(std::function<void(T)>)> start) : start_(std::move(start)) {}

    bool await_ready() const noexcept { return false; }

    bool await_suspend(std::coroutine_handle<> handle) {
        state_->handle = handle;
        state_->starting = true;
        start_([state = state_](T value) {
            state->value = std::move(value);
            // An answer given while starting resumes by not suspending at all.
            if (!state->starting)
                state->handle.resume();
        });
        state_->starting = false;
        return !state_->value.has_value();
    }

    T await_resume() { return std::move(*state_->value); }

private:
    struct State {
        std::coroutine_handle<> handle;
        bool starting = false;
        std::optional<T> value;
    };

    std::function<void(std::function<void(T)>)> start_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace lumaro
