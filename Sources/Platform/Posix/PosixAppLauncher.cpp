// Starts a bundle's executable in the background and reaps it once it ends.
#include "Posix/PosixAppLauncher.h"

#include <cerrno>
#include <cmath>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace lumaro {

std::optional<std::int32_t> PosixAppLauncher::open(const std::filesystem::path& bundle) {
    const auto info = bundles_.open(bundle);
    if (!info || !info->executable)
        return std::nullopt;
    const std::string program = info->executable->string();

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t defaults;
    sigfillset(&defaults);
    sigdelset(&defaults, SIGKILL);
    sigdelset(&defaults, SIGSTOP);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> argv{const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = -1;
    const int error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        return std::nullopt;

    {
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
    std::lock_guard lock(children_->mutex);
    if (!children_->running.contains(pid))
        return;
    ::kill(-pid, SIGTERM);
    ::kill(pid, SIGTERM);
}

double PosixAppLauncher::now() const {
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    const double seconds = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    const long ticks = ::sysconf(_SC_CLK_TCK);
    return ticks > 0 ? std::floor(seconds * static_cast<double>(ticks)) / static_cast<double>(ticks)
                     : seconds;
}

} // namespace lumaro
