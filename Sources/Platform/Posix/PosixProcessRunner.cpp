// Runs a child in a process group of its own, tracked by pidfd, with its output read under a time limit.
#include "Posix/PosixProcessRunner.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lumaro {

namespace {

using Clock = std::chrono::steady_clock;

/// Closes its descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

/// Frees the spawn attributes and file actions however the launch ends.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

/// A descriptor for an unreaped child of ours, always close-on-exec; -1 where the kernel has none.
int openPidfd(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

int millisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

/// True once the child has ended. WNOWAIT leaves it unreaped, so neither its pid nor its process group id
/// can be handed to another process while this run may still signal them.
bool hasExited(pid_t pid) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return errno != EINTR;
    return info.si_pid != 0;
}

/// Waits up to the deadline for the child to end, without reaping it. The pidfd, when there is one, wakes
/// the wait at the exit; otherwise the wait polls.
bool waitForExit(pid_t pid, int pidfd, Clock::time_point deadline) {
    while (!hasExited(pid)) {
        const int wait = millisecondsUntil(deadline);
        if (wait == 0)
            return false;
        if (pidfd >= 0) {
            pollfd entry{pidfd, POLLIN, 0};
            ::poll(&entry, 1, wait);
        } else {
            ::poll(nullptr, 0, std::min(wait, 10));
        }
    }
    return true;
}

} // namespace

ProcessResult PosixProcessRunner::run(const ProcessRequest& request) const {
    ProcessResult result;

    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return result;
    Descriptor readEnd(pipeEnds[0]);
    Descriptor writeEnd(pipeEnds[1]);

    SpawnSetup setup;
    // dup2 onto 0, 1 and 2 clears close-on-exec there. Everything above is closed in the child too, since
    // a library (a stream opened with fopen, say) may hold a descriptor without close-on-exec.
    posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&setup.actions, writeEnd.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&setup.actions, writeEnd.get(), STDERR_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
    if (!request.workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&setup.actions, request.workingDirectory.c_str());
    posix_spawnattr_setpgroup(&setup.attributes, 0);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGCHLD})
        sigaddset(&defaults, sig);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setflags(&setup.attributes,
                             POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    const std::string program = request.executable.string();
    std::vector<std::string> argumentText{program};
    argumentText.insert(argumentText.end(), request.arguments.begin(), request.arguments.end());
    std::vector<char*> argv;
    argv.reserve(argumentText.size() + 1);
    for (auto& argument : argumentText)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> environmentText;
    environmentText.reserve(request.environment.size());
    for (const auto& [name, value] : request.environment) {
        std::string entry = name;
        entry += '=';
        entry += value;
        environmentText.push_back(std::move(entry));
    }
    std::vector<char*> envp;
    envp.reserve(environmentText.size() + 1);
    for (auto& entry : environmentText)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    // glibc's posix_spawn reports a failed exec as its result, so a missing program is a launch failure.
    if (posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(), envp.data()) != 0)
        return result;
    writeEnd.reset();
    result.launched = true;

    // The child is ours and unreaped, so its pid cannot have been reused yet.
    Descriptor pidfd(openPidfd(pid));
    const auto deadline = Clock::now() + request.timeout;

    char buffer[16384];
    while (readEnd.get() >= 0) {
        const int wait = millisecondsUntil(deadline);
        if (wait == 0)
            break;
        pollfd entry{readEnd.get(), POLLIN, 0};
        const int ready = ::poll(&entry, 1, wait);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        const ssize_t count = ::read(readEnd.get(), buffer, sizeof buffer);
        if (count < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (count <= 0) {
            readEnd.reset();
            break;
        }
        const std::size_t room = request.outputLimit - std::min(request.outputLimit, result.output.size());
        const std::size_t kept = std::min(room, static_cast<std::size_t>(count));
        result.output.append(buffer, kept);
        if (kept < static_cast<std::size_t>(count))
            result.truncated = true;
    }

    const bool ended = waitForExit(pid, pidfd.get(), deadline);
    if (readEnd.get() >= 0 || !ended) {
        // Time is up: something of the group still runs or still holds the pipe. The leader is not reaped
        // yet, so the group id still belongs to this run.
        result.timedOut = true;
        readEnd.reset();
        ::kill(-pid, SIGTERM);
        waitForExit(pid, pidfd.get(), Clock::now() + request.grace);
        ::kill(-pid, SIGKILL);
        // A leader that left its group is not reached through the group; it is not reaped yet, so its
        // pid is still its own.
        ::kill(pid, SIGKILL);
    }

    int status = 0;
    pid_t reaped;
    while ((reaped = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    // A child reaped elsewhere has no known ending; it stays a failure.
    if (reaped != pid)
        return result;
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

} // namespace lumaro
