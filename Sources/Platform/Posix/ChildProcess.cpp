// A program of ours started directly in a process group of its own and tracked by a pidfd until reaped.
#include "Posix/ChildProcess.h"

#include "Posix/CStringList.h"
#include "Posix/SpawnSetup.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace lumaro {

std::unique_ptr<ChildProcess> ChildProcess::launch(const std::filesystem::path& program,
                                                   const std::vector<std::string>& arguments, int& error) {
    error = 0;
    SpawnSetup setup;
    setup.quietStreams();
    setup.ownGroup(SpawnSetup::ourSignals());

    std::vector<std::string> text{program.string()};
    text.insert(text.end(), arguments.begin(), arguments.end());
    const CStringList argv(std::move(text));

    pid_t pid = -1;
    // glibc's posix_spawn reports a failed exec as its result.
    if (const int result =
            posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
        result != 0) {
        error = result;
        return nullptr;
    }
    // The child is ours and unreaped, so its pid cannot have been reused yet. A pidfd is close-on-exec.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) {
        error = errno;
        ::kill(-pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return nullptr;
    }
    return std::unique_ptr<ChildProcess>(new ChildProcess(pid, pidfd));
}

ChildProcess::~ChildProcess() {
    terminated();
    ::close(pidfd_);
}

bool ChildProcess::terminated() {
    if (ended_)
        return true;
    pollfd entry{pidfd_, POLLIN, 0};
    if (::poll(&entry, 1, 0) <= 0)
        return false;
    ended_ = true;
    // The leader is a zombie until reaped, so the group id is still this group's: what is left of it
    // (renderers, helpers, a grandchild) goes with it.
    ::kill(-pid_, SIGKILL);
    siginfo_t info{};
    while (::waitid(P_PIDFD, static_cast<id_t>(pidfd_), &info, WEXITED) < 0 && errno == EINTR) {
    }
    return true;
}

bool ChildProcess::signal(int number) {
    if (terminated())
        return false;
    return ::syscall(SYS_pidfd_send_signal, pidfd_, number, nullptr, 0) == 0;
}

bool ChildProcess::terminate() {
    return signal(SIGTERM);
}

bool ChildProcess::kill() {
    return signal(SIGKILL);
}

} // namespace lumaro
