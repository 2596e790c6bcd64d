// A listening local-domain socket of our own user: bound at a path (mode 0600), removed while still ours.
#pragma once

#include "Posix/FileIdentity.h"
#include "Posix/PeerCredentials.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <sys/types.h>
#include <unistd.h>

namespace lumaro {

class LocalListener {
public:
    /// What to do with a socket file of our own user already at the path.
    enum class Existing {
        /// Replace it only when nobody accepts connections there (a dead instance left it).
        replaceStale,
        /// Replace it: the caller holds the instance lock, so whoever made it is gone.
        replace,
    };

    /// Binds a non-blocking listener at `path`. Nothing on failure, with `error` set to the errno of the
    /// failed step (ENAMETOOLONG for a path that does not fit, EADDRINUSE for a live socket kept).
    static std::unique_ptr<LocalListener> listen(const std::string& path, Existing existing, int backlog,
                                                 int& error);

    /// Connects to `path`, waiting at most `bound`, and checks that the listener runs as our user.
    /// A connected close-on-exec descriptor, or -1.
    static int connect(const std::string& path, std::chrono::milliseconds bound);

    /// Closes the listener and removes its file while the path still names it.
    ~LocalListener();
    LocalListener(const LocalListener&) = delete;
    LocalListener& operator=(const LocalListener&) = delete;

    /// One accepted connection and who made it.
    struct Accepted {
        int fd = -1;
        PeerCredentials peer;
    };

    /// Takes one waiting connection; a peer of another user is closed at once and gives nothing, as does
    /// an empty backlog. The caller owns the returned descriptor, non-blocking when asked for.
    std::optional<Accepted> accept(bool nonBlocking = false);

    /// Readable while a connection waits.
    int descriptor() const { return fd_; }
    const std::string& path() const { return path_; }

private:
    LocalListener(int fd, std::string path, FileIdentity identity)
        : fd_(fd), path_(std::move(path)), identity_(identity) {}

    int fd_;
    std::string path_;
    FileIdentity identity_;
    /// Our effective user, which every peer must be.
    uid_t user_ = geteuid();
};

} // namespace lumaro
