// A child in a process group of its own whose guard ends the whole group once the run or the application
// ends.
#include "Posix/GuardedChild.h"

#include "Posix/BlockedSignals.h"
#include "Posix/CStringList.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lumaro {

namespace {

// What runs between fork and exec may only make system calls: another thread of ours may have held a lock
// of the C library at the fork.

/// Forks with every signal blocked, so no handler of ours runs in the child before it has put the
/// dispositions back to their defaults.
pid_t forkQuietly() {
    const BlockedSignals blocked;
    const pid_t pid = ::fork();
    if (pid != 0)
        blocked.restore();
    return pid;
}

void defaultSignals() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP)
            ::sigaction(sig, &action, nullptr);
}

/// Every descriptor from `first` on is closed now, or at the exec with `onExec`.
void closeFrom(int first, bool onExec) {
    if (::close_range(static_cast<unsigned>(first), ~0U, onExec ? CLOSE_RANGE_CLOEXEC : 0) == 0)
        return;
    for (int fd = first; fd < 65536; ++fd) {
        if (onExec)
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        else
            ::close(fd);
    }
}

/// Waits for the lifeline to close, then kills the whole group, itself included.
[[noreturn]] void guardGroup(int lifeline) {
    defaultSignals();
    // A terminate request to the group is for the child; the guard stays until the kill after the grace.
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::signal(sig, SIG_IGN);
    ::setpgid(0, 0);
    if (lifeline != STDIN_FILENO)
        ::dup2(lifeline, STDIN_FILENO);
    // Nothing of ours stays open here: not our lock, not the child's pipes, not the lifeline's write end.
    closeFrom(STDOUT_FILENO, false);
    BlockedSignals::unblockAll();
    char byte;
    while (::read(STDIN_FILENO, &byte, 1) < 0 && errno == EINTR) {
    }
    ::kill(0, SIGKILL);
    ::_exit(0);
}

[[noreturn]] void fail(int report, int error) {
    [[maybe_unused]] const auto written = ::write(report, &error, sizeof error);
    ::_exit(127);
}

/// A copy above the descriptors the child sets up, so that setting up one never closes another's source.
int lift(int fd) {
    return fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
}

bool stream(int target, int fd, int mode) {
    if (fd >= 0)
        return ::dup2(fd, target) == target;
    const int null = ::open("/dev/null", mode | O_CLOEXEC);
    if (null < 0)
        return false;
    if (null == target)
        return ::fcntl(null, F_SETFD, 0) == 0;
    const bool done = ::dup2(null, target) == target;
    ::close(null);
    return done;
}

/// The prepared launch, all of it made before the fork.
struct Plan {
    const GuardedChild::Command& command;
    char* const* argv;
    char* const* envp;
    pid_t parent;
    pid_t group;
    int report;
};

[[noreturn]] void startChild(const Plan& plan) {
    defaultSignals();
    const int report = lift(plan.report);
    if (::setpgid(0, plan.group) != 0)
        fail(report, errno);
    // The guard ends the group; this reaches a child that left it.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        fail(report, errno);
    if (::getppid() != plan.parent)
        fail(report, ESRCH);
    const GuardedChild::Command& command = plan.command;
    const int input = lift(command.input);
    const int output = lift(command.output);
    const int errors = lift(command.errors);
    const int program = lift(command.program);
    if ((command.input >= 0 && input < 0) || (command.output >= 0 && output < 0) ||
        (command.errors >= 0 && errors < 0) || (command.program >= 0 && program < 0))
        fail(report, errno);
    if (!stream(STDIN_FILENO, input, O_RDONLY) || !stream(STDOUT_FILENO, output, O_WRONLY) ||
        !stream(STDERR_FILENO, errors, O_WRONLY))
        fail(report, errno);
    // Without close-on-exec: an interpreter reads a script through /dev/fd/3.
    if (program >= 0 && ::dup2(program, 3) != 3)
        fail(report, errno);
    if (!command.folder.empty() && ::chdir(command.folder.c_str()) != 0)
        fail(report, errno);
    // A library may hold a descriptor without close-on-exec; the child gets none of them.
    closeFrom(program >= 0 ? 4 : 3, true);
    BlockedSignals::unblockAll();
    if (program >= 0)
        ::fexecve(3, plan.argv, plan.envp);
    else
        ::execve(command.path.c_str(), plan.argv, plan.envp);
    fail(report, errno);
}

void reap(pid_t pid) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

/// Ends a guard whose child never started.
void dismiss(pid_t guard, int lifeline) {
    ::close(lifeline);
    ::kill(guard, SIGKILL);
    reap(guard);
}

/// Forks the child and waits for its exec; its pid, or -1 with `error` set and nothing left running.
pid_t launch(const GuardedChild::Command& command, char* const* argv, char* const* envp, pid_t group,
             int& error) {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        error = errno;
        return -1;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = forkQuietly();
    if (pid == 0)
        startChild(Plan{command, argv, envp, parent, group, report[1]});
    error = errno;
    ::close(report[1]);
    if (pid < 0) {
        ::close(report[0]);
        return -1;
    }
    // The report closes unread at the exec; an errno arrives when the child could not start.
    int childError = 0;
    ssize_t got;
    while ((got = ::read(report[0], &childError, sizeof childError)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (got == sizeof childError) {
        error = childError;
        reap(pid);
        return -1;
    }
    error = 0;
    return pid;
}

} // namespace

std::unique_ptr<GuardedChild> GuardedChild::start(const Command& command, int& error) {
    std::vector<std::string> argumentText{command.path};
    argumentText.insert(argumentText.end(), command.arguments.begin(), command.arguments.end());
    const CStringList argv(std::move(argumentText));
    const CStringList envp(command.environment);
    int lifeline[2];
    if (::pipe2(lifeline, O_CLOEXEC) != 0) {
        error = errno;
        return nullptr;
    }
    const pid_t guard = forkQuietly();
    if (guard == 0)
        guardGroup(lifeline[0]);
    error = errno;
    ::close(lifeline[0]);
    if (guard < 0) {
        ::close(lifeline[1]);
        return nullptr;
    }
    // Here as well as in the guard, so that the group exists before the child joins it.
    ::setpgid(guard, guard);
    const pid_t pid = launch(command, argv.data(), envp.data(), guard, error);
    if (pid < 0) {
        dismiss(guard, lifeline[1]);
        return nullptr;
    }
    return std::unique_ptr<GuardedChild>(new GuardedChild(guard, pid, lifeline[1]));
}

GuardedChild::~GuardedChild() {
    signalGroup(SIGKILL);
    ::close(lifeline_);
    reap(guard_);
}

void GuardedChild::signalGroup(int signal) const {
    ::kill(-guard_, signal);
}

} // namespace lumaro
