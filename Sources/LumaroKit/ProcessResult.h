// How a child process ended and what it wrote to standard output and standard error.
#pragma once

#include <csignal>
#include <cstdint>
#include <optional>
#include <string>

namespace lumaro {

struct ProcessResult {
    /// False when the child could not be started; then nothing else is set.
    bool launched = false;
    /// The exit code of a child that exited on its own.
    std::optional<int> exitCode;
    /// The signal that ended the child.
    std::optional<int> signal;
    /// The run reached its time limit and the group was terminated.
    bool timedOut = false;
    /// More output arrived than the request's limit; the rest was dropped.
    bool truncated = false;
    /// Standard output and standard error interleaved as written.
    std::string output;

    /// True only for a child that started, exited on its own in time and returned 0.
    bool succeeded() const { return launched && !timedOut && !signal && exitCode == 0; }

    /// One status number: the exit code, 128 + signal for a child killed by a signal, -1 when it never
    /// started. A run cut off by its time limit is never 0, even when the child then exited with 0.
    std::int32_t status() const {
        if (!launched)
            return -1;
        if (signal)
            return 128 + *signal;
        if (timedOut && exitCode.value_or(0) == 0)
            return 128 + SIGTERM;
        return exitCode.value_or(-1);
    }
};

} // namespace lumaro
