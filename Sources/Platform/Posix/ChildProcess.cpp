// A program of ours started directly in a process group of its own and tracked by a pidfd until reaped.
#include "Posix/ChildProcess.h"

#include "Posix/BlockedSignals.h"
#include "Posix/CStringList.h"
#include "Posix/SpawnSetup.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace lumaro {

namespace {

/// A close-on-exec copy of `fd` above the standard streams, which the child replaces.
int aboveStreams(int fd) {
    if (fd < 0 || fd > STDERR_FILENO)
        return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(fd);
    return moved;
}

/// The child between vfork and exec. It shares the parent's memory, so it only makes system calls on its
/// own stack's values; an exec failure is written to `report`. Never returns.
[[noreturn]] void becomeChild(const char* program, char* const* argv, int null, int report, pid_t parent,
                              const sigset_t& ours, bool endsWithUs) {
    // A handler of ours must never run here: caught signals, and those we ignore, go back to the default.
    for (int number = 1; number < NSIG; ++number) {
        struct sigaction action {};
        if (::sigaction(number, nullptr, &action) != 0)
            continue;
        if (action.sa_handler == SIG_DFL || (action.sa_handler == SIG_IGN && !sigismember(&ours, number)))
            continue;
        action.sa_handler = SIG_DFL;
        action.sa_flags = 0;
        sigemptyset(&action.sa_mask);
        ::sigaction(number, &action, nullptr);
    }
    ::setpgid(0, 0);
    if (endsWithUs) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // We may have died before the request was made.
        if (::getppid() != parent)
            ::_exit(127);
    }
    for (int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        ::dup2(null, stream);
    // A library may hold a descriptor without close-on-exec; the child gets none of them.
    if (report > STDERR_FILENO + 1)
        ::syscall(SYS_close_range, STDERR_FILENO + 1, report - 1, 0);
    ::syscall(SYS_close_range, report + 1, ~0U, 0);
    BlockedSignals::unblockAll();
    ::execve(program, argv, environ);
    const int failure = errno;
    (void)!::write(report, &failure, sizeof failure);
    ::_exit(127);
}

} // namespace

std::unique_ptr<ChildProcess> ChildProcess::launch(const std::filesystem::path& program,
                                                   const std::vector<std::string>& arguments, int& error,
                                                   Lifetime lifetime) {
    error = 0;
    std::vector<std::string> text{program.string()};
    text.insert(text.end(), arguments.begin(), arguments.end());
    const CStringList argv(std::move(text));
    const std::string path = program.string();

    const int null = aboveStreams(::open("/dev/null", O_RDWR | O_CLOEXEC));
    int report[2] = {-1, -1};
    if (null < 0 || ::pipe2(report, O_CLOEXEC) != 0) {
        error = errno;
        if (null >= 0)
            ::close(null);
        return nullptr;
    }
    report[1] = aboveStreams(report[1]);
    if (report[1] < 0) {
        error = errno;
        ::close(null);
        ::close(report[0]);
        return nullptr;
    }

    // posix_spawn cannot ask for the parent-death signal, so the child is made by hand. Every signal is
    // blocked around vfork so that no handler of ours runs in the child, which shares our memory.
    const sigset_t ours = SpawnSetup::ourSignals();
    const BlockedSignals blocked;
    const pid_t parent = ::getpid();
    const pid_t pid = ::vfork();
    if (pid == 0)
        becomeChild(path.c_str(), argv.data(), null, report[1], parent, ours,
                    lifetime == Lifetime::endsWithUs);
    const int forkError = errno;
    blocked.restore();
    ::close(null);
    ::close(report[1]);
    int childError = 0;
    ssize_t n = 0;
    if (pid > 0)
        while ((n = ::read(report[0], &childError, sizeof childError)) < 0 && errno == EINTR) {
        }
    ::close(report[0]);
    if (pid < 0 || n == static_cast<ssize_t>(sizeof childError)) {
        error = pid < 0 ? forkError : childError;
        while (pid > 0 && ::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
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

bool ChildProcess::waitFor(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!terminated()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd entry{pidfd_, POLLIN, 0};
        ::poll(&entry, 1, static_cast<int>(left.count()) + 1);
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
    if (!signal(SIGKILL))
        return false;
    // Unreaped, the leader keeps its group id ours: the helpers it started go at the same moment.
    ::kill(-pid_, SIGKILL);
    return true;
}

} // namespace lumaro
