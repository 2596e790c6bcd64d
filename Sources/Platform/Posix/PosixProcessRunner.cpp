// Runs a child in a guarded process group of its own, tracked by pidfd, with its output read under a time
// limit.
#include "Posix/PosixProcessRunner.h"

#include "FileDescriptor.h"
#include "Posix/GuardedChild.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <pthread.h>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lumaro {

namespace {

using Clock = std::chrono::steady_clock;

// The pipes' ends and the pidfd close with the run, however it ends.
using Descriptor = FileDescriptor;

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

/// The pipes of one run: the merged output we read and the input we write.
struct Pipes {
    Descriptor readEnd;
    Descriptor writeEnd;
    Descriptor inputRead;
    Descriptor inputWrite;

    bool open(bool withInput) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return false;
        readEnd.reset(ends[0]);
        writeEnd.reset(ends[1]);
        // Drained without blocking once the child has exited.
        ::fcntl(readEnd.get(), F_SETFL, O_NONBLOCK);
        if (!withInput)
            return true;
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return false;
        inputRead.reset(ends[0]);
        inputWrite.reset(ends[1]);
        // Written between reads, so a child that writes before it reads never deadlocks with us.
        ::fcntl(inputWrite.get(), F_SETFL, O_NONBLOCK);
        return true;
    }
};

std::unique_ptr<GuardedChild> launch(const ProcessRequest& request, const Pipes& pipes) {
    GuardedChild::Command command;
    command.input = pipes.inputRead.get();
    command.output = pipes.writeEnd.get();
    command.errors = request.discardErrors ? -1 : pipes.writeEnd.get();
    command.program = request.program;
    command.path = request.executable.string();
    command.arguments = request.arguments;
    command.environment.reserve(request.environment.size());
    for (const auto& [name, value] : request.environment)
        command.environment.push_back(name + '=' + value);
    command.folder = request.workingDirectory;
    int error = 0;
    return GuardedChild::start(command, error);
}

/// Reads the child's output while it runs and feeds its input, within the request's bounds.
class Reading {
public:
    Reading(const ProcessRequest& request, Pipes& pipes, ProcessResult& result, pid_t pid, int pidfd)
        : request_(request), pipes_(pipes), result_(result), pid_(pid), pidfd_(pidfd) {
        if (request.input)
            pending_ = *request.input;
        if (pending_.empty())
            pipes_.inputWrite.reset();
    }

    /// Until the output ends, the child exits (then what it left in the pipe is read), the time is up or
    /// a stop is asked for. True when the stop ended it.
    bool run(Clock::time_point deadline) {
        while (pipes_.readEnd.get() >= 0) {
            int wait = millisecondsUntil(deadline);
            if (wait == 0)
                return false;
            if (request_.stop.stop_requested())
                return true;
            if (request_.stop.stop_possible())
                wait = std::min(wait, stopCheckInterval);
            if (pidfd_ < 0)
                wait = std::min(wait, 10);
            pollfd entries[3] = {{pipes_.readEnd.get(), POLLIN, 0},
                                 {pidfd_, POLLIN, 0},
                                 {pipes_.inputWrite.get(), POLLOUT, 0}};
            const int ready = ::poll(entries, pipes_.inputWrite.get() >= 0 ? 3 : 2, wait);
            if (ready < 0 && errno != EINTR)
                return false;
            if (ready > 0 && pipes_.inputWrite.get() >= 0 && entries[2].revents != 0)
                feed();
            // Looked at before the output, so a descendant that keeps writing cannot hold the result up.
            const bool exitShown = pidfd_ < 0 || (ready > 0 && entries[1].revents != 0);
            if (exitShown && hasExited(pid_)) {
                drain();
                return false;
            }
            if (ready > 0 && entries[0].revents != 0)
                read(SIZE_MAX);
        }
        return false;
    }

private:
    void feed() {
        // A child that stops reading early (or never reads) only loses the rest of its input.
        const ssize_t written = writeQuietly(pipes_.inputWrite.get(), pending_);
        if (written > 0)
            pending_.remove_prefix(static_cast<std::size_t>(written));
        if (pending_.empty() || (written < 0 && errno != EINTR && errno != EAGAIN))
            pipes_.inputWrite.reset();
    }

    /// Reads up to `most` bytes: how many were read (kept, or dropped at the limit), 0 when none were
    /// ready, -1 once the output has ended (its pipe is then closed).
    ssize_t read(std::size_t most) {
        char buffer[16384];
        const ssize_t count = ::read(pipes_.readEnd.get(), buffer, std::min(most, sizeof buffer));
        if (count < 0 && (errno == EINTR || errno == EAGAIN))
            return 0;
        if (count <= 0) {
            pipes_.readEnd.reset();
            return -1;
        }
        const std::size_t room = request_.outputLimit - std::min(request_.outputLimit, result_.output.size());
        const std::size_t kept = std::min(room, static_cast<std::size_t>(count));
        result_.output.append(buffer, kept);
        if (kept < static_cast<std::size_t>(count))
            result_.truncated = true;
        return count;
    }

    /// What the child wrote before it exited is in the pipe now; what a descendant writes later is not
    /// read, so a descendant that holds the pipe or keeps writing never holds up the result.
    void drain() {
        int buffered = 0;
        if (::ioctl(pipes_.readEnd.get(), FIONREAD, &buffered) != 0)
            return;
        auto left = static_cast<std::size_t>(std::max(buffered, 0));
        while (left > 0) {
            const ssize_t count = read(left);
            if (count <= 0)
                return;
            left -= std::min(left, static_cast<std::size_t>(count));
        }
    }

    const ProcessRequest& request_;
    Pipes& pipes_;
    ProcessResult& result_;
    pid_t pid_;
    int pidfd_;
    std::string_view pending_;
};

/// Ends what is left of the run: on time-out or stop the child's group is asked to terminate and killed
/// after the grace; a group that outlives its child is asked and killed at once; then the child is reaped.
void finish(ProcessResult& result, GuardedChild& child, int pidfd, bool ended, bool outputOpen,
            std::chrono::milliseconds grace) {
    const pid_t pid = child.pid();
    if (!ended) {
        result.timedOut = true;
        child.signalGroup(SIGTERM);
        waitForExit(pid, pidfd, Clock::now() + grace);
    } else if (outputOpen) {
        child.signalGroup(SIGTERM);
    }
    child.signalGroup(SIGKILL);
    // A child that left its group is not reached through the group; it is not reaped yet, so its pid is
    // still its own.
    if (!ended)
        ::kill(pid, SIGKILL);
    int status = 0;
    pid_t reaped;
    while ((reaped = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    // A child reaped elsewhere has no known ending; it stays a failure.
    if (reaped != pid)
        return;
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
}

} // namespace

ProcessResult PosixProcessRunner::run(const ProcessRequest& request) const {
    ProcessResult result;
    if (request.stop.stop_requested())
        return result;
    Pipes pipes;
    if (!pipes.open(request.input.has_value()))
        return result;
    // The child leads no group: its guard does, and ends it when this run ends or this application dies.
    const auto child = launch(request, pipes);
    if (!child)
        return result;
    pipes.writeEnd.reset();
    pipes.inputRead.reset();
    result.launched = true;

    // The child is ours and unreaped, so its pid cannot have been reused yet.
    const Descriptor pidfd(openPidfd(child->pid()));
    const auto deadline = Clock::now() + request.timeout;
    Reading reading(request, pipes, result, child->pid(), pidfd.get());
    const bool stopped = reading.run(deadline);
    pipes.inputWrite.reset();
    const bool ended = !stopped && waitForExit(child->pid(), pidfd.get(), deadline, request.stop);
    const bool outputOpen = pipes.readEnd.get() >= 0;
    pipes.readEnd.reset();
    finish(result, *child, pidfd.get(), ended, outputOpen,
           stopped || request.stop.stop_requested() ? std::min(request.grace, ProcessRequest::stopGrace)
                                                    : request.grace);
    return result;
}

} // namespace lumaro
