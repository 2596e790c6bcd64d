// How a start gets the instance lock: at once, once an instance that is still ending has gone, or not at all.
#include "Posix/InstanceStart.h"

#include "Posix/ReopenChannel.h"

#include <cerrno>
#include <sys/stat.h>
#include <thread>

namespace lumaro {

namespace {

/// A socket at the path: only the holder of the lock makes it, and it removes it first when it ends.
bool listening(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

} // namespace

InstanceStart InstanceStart::begin(const std::string& lockPath, const std::string& reopenPath, bool reopen,
                                   std::chrono::milliseconds bound) {
    const auto until = std::chrono::steady_clock::now() + bound;
    for (;;) {
        int error = 0;
        if (auto lock = InstanceLock::take(lockPath, error))
            return {Outcome::locked, std::move(lock)};
        if (error != EWOULDBLOCK)
            return {Outcome::failed, std::nullopt};
        // A listener that does not answer is going away too.
        if (listening(reopenPath) && (!reopen || ReopenChannel::notify(reopenPath)))
            return {Outcome::handedOver, std::nullopt};
        if (std::chrono::steady_clock::now() >= until)
            return {Outcome::busy, std::nullopt};
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

} // namespace lumaro
