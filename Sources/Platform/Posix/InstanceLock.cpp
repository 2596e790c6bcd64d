// The exclusive lock one running instance holds on its lock file for its whole life.
#include "Posix/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace lumaro {

std::optional<InstanceLock> InstanceLock::take(const std::string& path, int& error) {
    error = 0;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = errno;
        return std::nullopt;
    }
    // A connector probing whether an instance runs holds a shared lock for an instant; a few short
    // retries keep that probe from being mistaken for a running instance.
    for (int attempt = 0;; ++attempt) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            return InstanceLock(fd, path);
        error = errno;
        if (error != EWOULDBLOCK || attempt == 4)
            break;
        usleep(20000);
    }
    close(fd);
    return std::nullopt;
}

bool InstanceLock::held(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    // A shared lock is refused exactly while someone holds the exclusive one.
    const bool busy = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return busy;
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0)
        close(fd_);
}

} // namespace lumaro
