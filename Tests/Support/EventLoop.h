// Waiting on the Qt event loop in tests: until a condition holds, with a bound.
#pragma once

#include <QCoreApplication>

#include <chrono>
#include <functional>
#include <thread>

namespace lumaro::test {

/// Runs the event loop until `condition` holds, at most `seconds`; false when time ran out first.
inline bool waitFor(const std::function<bool()>& condition, double seconds = 3) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

/// Runs the event loop for `seconds`.
inline void runFor(double seconds) {
    waitFor([] { return false; }, seconds);
}

} // namespace lumaro::test
