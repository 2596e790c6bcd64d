// Directory watches of the kernel's inotify, read without blocking.
#include "Posix/PathWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace lumaro {

namespace {

/// A folder's entries made, removed, renamed or given other attributes, and the folder itself removed or
/// moved; not what is written into its files, whose contents no fact of a folder reads.
constexpr std::uint32_t folderEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
/// A file whose contents are read: written, given other attributes, removed or moved.
constexpr std::uint32_t fileEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

} // namespace

std::unique_ptr<PathWatch> PathWatch::make() {
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return nullptr;
    return std::unique_ptr<PathWatch>(new PathWatch(fd));
}

PathWatch::~PathWatch() {
    close(fd_);
}

int PathWatch::add(const std::string& path) {
    if (inotify_add_watch(fd_, path.c_str(), folderEvents | IN_ONLYDIR) >= 0)
        return 0;
    if (errno != ENOTDIR)
        return errno;
    return inotify_add_watch(fd_, path.c_str(), fileEvents) < 0 ? errno : 0;
}

bool PathWatch::changed() {
    bool any = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n > 0) {
            any = true;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // EAGAIN: all read. Anything else means we cannot tell, which counts as a change.
        return any || !(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
    }
}

std::vector<std::string> PathWatch::along(const std::string& path) {
    if (path.empty() || path.front() != '/')
        return {};
    std::vector<std::string> folders{"/"};
    std::string prefix;
    for (std::size_t at = path.find_first_not_of('/'); at != std::string::npos;
         at = path.find_first_not_of('/', at)) {
        const std::size_t end = std::min(path.find('/', at), path.size());
        prefix += '/';
        prefix.append(path, at, end - at);
        folders.push_back(prefix);
        at = end;
    }
    return folders;
}

} // namespace lumaro
