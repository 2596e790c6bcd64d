// How a second start reaches the running instance: a local socket beside the instance lock.
#include "Posix/ReopenChannel.h"

#include "Posix/PeerCredentials.h"
#include "SocketAddress.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

namespace lumaro {

std::unique_ptr<ReopenChannel> ReopenChannel::listen(const std::string& path, int& error) {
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
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == getuid())
        unlink(path.c_str());
    if (bind(fd, address->get(), SocketAddress::length) != 0 || chmod(path.c_str(), 0600) != 0 ||
        ::listen(fd, 4) != 0) {
        error = errno;
        close(fd);
        return nullptr;
    }
    const auto identity = FileIdentity::of(path);
    if (!identity) {
        error = errno;
        close(fd);
        return nullptr;
    }
    error = 0;
    return std::unique_ptr<ReopenChannel>(new ReopenChannel(fd, path, *identity));
}

bool ReopenChannel::notify(const std::string& path) {
    const auto address = SocketAddress::make(path);
    if (!address)
        return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // Bounded: an instance that hangs with a full backlog would otherwise hold connect forever.
    const timeval bound{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
    bool reached = connect(fd, address->get(), SocketAddress::length) == 0;
    if (reached) {
        // The listener must be the same user; a foreign socket there is not our instance.
        const auto peer = PeerCredentials::of(fd);
        reached = peer && peer->uid == getuid();
    }
    close(fd);
    return reached;
}

ReopenChannel::~ReopenChannel() {
    close(listener_);
    identity_.removeIfStill(path_);
}

bool ReopenChannel::accept() {
    const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0)
        return false;
    const auto peer = PeerCredentials::of(connection);
    close(connection);
    return peer && peer->uid == getuid();
}

} // namespace lumaro
