// What /proc tells about one process: parent, command name, state, start time and executable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumaro {

struct ProcessInfo {
    int32_t pid = 0;
    int32_t parent = 0;
    /// The kernel's command name (at most 15 bytes).
    std::string command;
    /// Only the zombie is left: the process has ended.
    bool zombie = false;
    /// Seconds since boot (CLOCK_BOOTTIME) when the process started.
    double started = 0;
    /// The executable's path; empty when it cannot be read (another user's process, a kernel thread).
    std::string executable;

    /// Nothing when the process does not exist.
    static std::optional<ProcessInfo> read(int32_t pid);

    /// The processes whose parent is `parent`.
    static std::vector<int32_t> children(int32_t parent);

    friend bool operator==(const ProcessInfo&, const ProcessInfo&) = default;
};

} // namespace lumaro
