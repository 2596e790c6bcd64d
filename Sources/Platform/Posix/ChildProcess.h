// A program of ours started directly in a process group of its own and tracked by a pidfd until reaped.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace lumaro {

/// Every check and signal goes through the pidfd, so a reused process id never reaches another process.
/// Not thread-safe; the object is the process's identity (compare pointers, not process ids).
class ChildProcess {
public:
    /// Whether the child is killed when this application dies, however it dies (kill -9 included).
    enum class Lifetime { outlivesUs, endsWithUs };

    /// Starts `program` with `arguments` (no shell), standard streams on /dev/null, no descriptor beyond 0-2,
    /// default signal dispositions and mask, and this process's environment. Nothing when it cannot be
    /// started (the program missing or not executable included); `error` then holds the errno.
    /// With `endsWithUs`, call it from a thread that lives as long as the application (the main thread):
    /// the kernel kills the child when the thread that started it ends.
    static std::unique_ptr<ChildProcess> launch(const std::filesystem::path& program,
                                                const std::vector<std::string>& arguments, int& error,
                                                Lifetime lifetime = Lifetime::outlivesUs);

    /// A process that is still running is left running (it outlives us and init reaps it); one that has
    /// ended is reaped.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    int32_t pid() const { return pid_; }

    /// True once the process has ended. The first time it sees the end it kills what is left of the
    /// process group (helpers and grandchildren) and reaps the process.
    bool terminated();

    /// Blocks until the process has ended or `limit` has passed; true when it has ended.
    bool waitFor(std::chrono::milliseconds limit);

    /// Sends SIGTERM to the process; false when it has already ended.
    bool terminate();

    /// Sends SIGKILL to the process and to everything in its process group; false when it has already
    /// ended. Also ends a process that ignores or blocks SIGTERM, or is stopped.
    bool kill();

private:
    ChildProcess(int32_t pid, int pidfd) : pid_(pid), pidfd_(pidfd) {}
    bool signal(int number);

    int32_t pid_;
    int pidfd_;
    bool ended_ = false;
};

} // namespace lumaro
