// Runs a child in a process group of its own, tracked by pidfd, with its output read under a time limit.
#include "Posix/PosixProcessRunner.h"

#include "Posix/CStringList.h"
#include "Posix/SpawnSetup.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <string_view>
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
    void reset(int fd = -1) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

/// A descriptor for an unreaped child of ours, always close-on-exec; -1 where the kernel has none.
int openPidfd(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

/// How often a run that can be stopped looks at its stop token, in milliseconds.
constexpr int stopCheckInterval = 20;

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

/// Waits up to the deadline, or a stop request, for the child to end, without reaping it. The pidfd, when
/// there is one, wakes the wait at the exit; otherwise the wait polls.
bool waitForExit(pid_t pid, int pidfd, Clock::time_point deadline, const std::stop_token& stop = {}) {
    while (!hasExited(pid)) {
        int wait = millisecondsUntil(deadline);
        if (wait == 0 || stop.stop_requested())
            return false;
        if (stop.stop_possible())
            wait = std::min(wait, stopCheckInterval);
        if (pidfd >= 0) {
            pollfd entry{pidfd, POLLIN, 0};
            ::poll(&entry, 1, wait);
        } else {
            ::poll(nullptr, 0, std::min(wait, 10));
        }
    }
    return true;
}

/// A write to a pipe whose reader has gone raises SIGPIPE, which would end the whole application; here it
/// is held back on this thread and discarded, and the write fails with EPIPE instead.
ssize_t writeQuietly(int fd, std::string_view data) {
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    sigset_t previous;
    sigset_t pendingBefore;
    ::sigpending(&pendingBefore);
    ::pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous);
    const ssize_t written = ::write(fd, data.data(), data.size());
    const int error = errno;
    if (written < 0 && error == EPIPE && !sigismember(&pendingBefore, SIGPIPE)) {
        const timespec now{0, 0};
        while (::sigtimedwait(&pipeOnly, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return written;
}

} // namespace

ProcessResult PosixProcessRunner::run(const ProcessRequest& request) const {
    ProcessResult result;

    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return result;
    Descriptor readEnd(pipeEnds[0]);
    Descriptor writeEnd(pipeEnds[1]);
    Descriptor inputRead;
    Descriptor inputWrite;
    if (request.input) {
        int inputEnds[2];
        if (::pipe2(inputEnds, O_CLOEXEC) != 0)
            return result;
        inputRead.reset(inputEnds[0]);
        inputWrite.reset(inputEnds[1]);
        // Written between reads, so a child that writes before it reads never deadlocks with us.
        ::fcntl(inputWrite.get(), F_SETFL, O_NONBLOCK);
    }

    SpawnSetup setup;
    // dup2 onto 0, 1 and 2 clears close-on-exec there. Everything above is closed in the child too, since
    // a library (a stream opened with fopen, say) may hold a descriptor without close-on-exec.
    if (request.input)
        posix_spawn_file_actions_adddup2(&setup.actions, inputRead.get(), STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&setup.actions, writeEnd.get(), STDOUT_FILENO);
    if (request.discardErrors)
        posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    else
        posix_spawn_file_actions_adddup2(&setup.actions, writeEnd.get(), STDERR_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
    if (!request.workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&setup.actions, request.workingDirectory.c_str());
    setup.ownGroup(SpawnSetup::ourSignals());

    const std::string program = request.executable.string();
    std::vector<std::string> argumentText{program};
    argumentText.insert(argumentText.end(), request.arguments.begin(), request.arguments.end());
    const CStringList argv(std::move(argumentText));
    std::vector<std::string> environmentText;
    environmentText.reserve(request.environment.size());
    for (const auto& [name, value] : request.environment) {
        std::string entry = name;
        entry += '=';
        entry += value;
        environmentText.push_back(std::move(entry));
    }
    const CStringList envp(std::move(environmentText));

    pid_t pid = -1;
    // glibc's posix_spawn reports a failed exec as its result, so a missing program is a launch failure.
    if (posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(), envp.data()) != 0)
        return result;
    writeEnd.reset();
    inputRead.reset();
    result.launched = true;
    std::string_view pending;
    if (request.input)
        pending = *request.input;
    if (pending.empty())
        inputWrite.reset();

    // The child is ours and unreaped, so its pid cannot have been reused yet.
    Descriptor pidfd(openPidfd(pid));
    const auto deadline = Clock::now() + request.timeout;

    char buffer[16384];
    bool stopped = false;
    while (readEnd.get() >= 0) {
        int wait = millisecondsUntil(deadline);
        if (wait == 0)
            break;
        if (request.stop.stop_requested()) {
            stopped = true;
            break;
        }
        if (request.stop.stop_possible())
            wait = std::min(wait, stopCheckInterval);
        pollfd entries[2] = {{readEnd.get(), POLLIN, 0}, {inputWrite.get(), POLLOUT, 0}};
        const int ready = ::poll(entries, inputWrite.get() >= 0 ? 2 : 1, wait);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        if (inputWrite.get() >= 0 && entries[1].revents != 0) {
            // A child that stops reading early (or never reads) only loses the rest of its input.
            const ssize_t written = writeQuietly(inputWrite.get(), pending);
            if (written > 0)
                pending.remove_prefix(static_cast<std::size_t>(written));
            if (pending.empty() || (written < 0 && errno != EINTR && errno != EAGAIN))
                inputWrite.reset();
        }
        if (entries[0].revents == 0)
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
    inputWrite.reset();

    const bool ended = !stopped && waitForExit(pid, pidfd.get(), deadline, request.stop);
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
