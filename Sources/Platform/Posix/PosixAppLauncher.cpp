// Starts a bundle's executable in the background and reaps it once it ends.
#include "Posix/PosixAppLauncher.h"

#include "Posix/DetachedStart.h"

#include <cerrno>
#include <cmath>
#include <csignal>
#include <ctime>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace lumaro {

std::optional<std::int32_t> PosixAppLauncher::open(const std::filesystem::path& bundle) {
    const auto info = bundles_.open(bundle);
    if (!info || !info->executable)
        return std::nullopt;
    // Leading its own group makes the child's pid the group id too, which terminate() relies on
    // for kill(-pid).
    const auto started = DetachedStart::spawn(*info->executable, {}, DetachedStart::Leads::group);
    if (!started)
        return std::nullopt;
    const pid_t pid = *started;

    {
        // Entered before the reaper thread exists; otherwise its erase could come first and leave
        // an ended pid listed for good.
        std::lock_guard lock(children_->mutex);
        children_->running[pid] = true;
    }
    std::thread([children = children_, pid] {
        // Waits without reaping first, so terminate() never signals a pid or group handed to another process.
        siginfo_t info{};
        while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
        }
        {
            std::lock_guard lock(children->mutex);
            children->running.erase(pid);
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return pid;
}

void PosixAppLauncher::terminate(std::int32_t pid) {
    // Held over the lookup and both signals: the reaper needs it to erase the pid before reaping,
    // so the pid stays the child's until we are done.
    std::lock_guard lock(children_->mutex);
    if (!children_->running.contains(pid))
        return;
    ::kill(-pid, SIGTERM);
    ::kill(pid, SIGTERM);
}

double PosixAppLauncher::now() const {
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    // Rounded down to whole clock ticks, the unit of process start times in /proc: with 100 ticks
    // a second, 12.3478 becomes 1234 ticks and so 12.34.
    const double seconds = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    const long ticks = ::sysconf(_SC_CLK_TCK);
    return ticks > 0 ? std::floor(seconds * static_cast<double>(ticks)) / static_cast<double>(ticks)
                     : seconds;
}

} // namespace lumaro
