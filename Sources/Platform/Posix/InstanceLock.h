// The exclusive lock one running instance holds on its lock file for its whole life.
#pragma once

#include <optional>
#include <string>

namespace lumaro {

class InstanceLock {
public:
    /// Takes an exclusive, non-blocking flock on `path` (created with mode 0600 when missing).
    /// Nothing when it cannot; `error` then holds EWOULDBLOCK while another process holds the lock.
    static std::optional<InstanceLock> take(const std::string& path, int& error);

    /// True when some process holds the lock on `path` (a missing file counts as free).
    static bool held(const std::string& path);

    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

    const std::string& path() const { return path_; }

private:
    InstanceLock(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    int fd_ = -1;
    std::string path_;
};

} // namespace lumaro
