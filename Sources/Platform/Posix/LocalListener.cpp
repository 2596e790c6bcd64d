// A listening local-domain socket of our own user.
#include "Posix/LocalListener.h"

#include "SocketAddress.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

namespace lumaro {

namespace {

/// True when `path` is a socket file of our user that may be replaced under `existing`.
bool replaceable(const std::string& path, const SocketAddress& address, LocalListener::Existing existing) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != geteuid())
        return false;
    if (existing == LocalListener::Existing::replace)
        return true;
    const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    // Only a refused connection proves nobody serves there; a live instance keeps its socket.
    const bool stale = ::connect(probe, address.get(), SocketAddress::length) != 0 && errno == ECONNREFUSED;
    close(probe);
    return stale;
}

} // namespace

std::unique_ptr<LocalListener> LocalListener::listen(const std::string& path, Existing existing, int backlog,
                                                     int& error) {
    const auto address = SocketAddress::make(path);
    if (!address) {
        error = ENAMETOOLONG;
        return nullptr;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    bool bound = bind(fd, address->get(), SocketAddress::length) == 0;
    if (!bound && errno == EADDRINUSE) {
        if (!replaceable(path, *address, existing) || unlink(path.c_str()) != 0) {
            error = EADDRINUSE;
            close(fd);
            return nullptr;
        }
        bound = bind(fd, address->get(), SocketAddress::length) == 0;
    }
    if (!bound) {
        error = errno;
        close(fd);
        return nullptr;
    }
    const auto identity = FileIdentity::of(path);
    if (!identity || chmod(path.c_str(), 0600) != 0 || ::listen(fd, backlog) != 0) {
        error = identity ? errno : ENOENT;
        if (identity)
            identity->removeIfStill(path);
        close(fd);
        return nullptr;
    }
    error = 0;
    return std::unique_ptr<LocalListener>(new LocalListener(fd, path, *identity));
}

int LocalListener::connect(const std::string& path, std::chrono::milliseconds bound) {
    const auto address = SocketAddress::make(path);
    if (!address)
        return -1;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // Bounded: an instance that hangs with a full backlog would otherwise hold connect forever.
    const timeval limit{static_cast<time_t>(bound.count() / 1000),
                        static_cast<suseconds_t>((bound.count() % 1000) * 1000)};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    int rc;
    do
        rc = ::connect(fd, address->get(), SocketAddress::length);
    while (rc != 0 && errno == EINTR);
    // The listener must be the same user; a foreign socket there is not ours to talk to.
    const auto peer = rc == 0 ? PeerCredentials::of(fd) : std::nullopt;
    if (!peer || peer->uid != geteuid()) {
        close(fd);
        return -1;
    }
    return fd;
}

LocalListener::~LocalListener() {
    close(fd_);
    identity_.removeIfStill(path_);
}

std::optional<LocalListener::Accepted> LocalListener::accept(bool nonBlocking) {
    const int fd = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0));
    if (fd < 0)
        return std::nullopt;
    const auto peer = PeerCredentials::of(fd);
    if (!peer || peer->uid != user_) {
        close(fd);
        return std::nullopt;
    }
    return Accepted{fd, *peer};
}

} // namespace lumaro
