// The systemd user manager asked for the session's display variables.
#include "UserManager.h"

#include "FileDescriptor.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace lumaro::mcp {

namespace {

using Clock = std::chrono::steady_clock;

/// Our environment, with the runtime folder systemctl finds the manager by when the agent CLI left it out.
std::vector<std::string> childEnvironment() {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry)
        entries.emplace_back(*entry);
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return entries;
    const std::string folder = "/run/user/" + std::to_string(::getuid());
    struct stat info {};
    if (::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid())
        entries.push_back("XDG_RUNTIME_DIR=" + folder);
    return entries;
}

/// Reads `fd` to its end or to `deadline`; false when the deadline came first.
bool readAll(int fd, std::string& into, Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd ready{fd, POLLIN, 0};
        if (left <= 0)
            return false;
        const int rc = ::poll(&ready, 1, static_cast<int>(left));
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc <= 0)
            return false;
        char chunk[4096];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || into.size() > 65536)
            return n == 0;
        into.append(chunk, static_cast<std::size_t>(n));
    }
}

/// Waits for `pid` until `deadline`, then kills it; its exit status, or -1 when it did not end by itself.
int reap(pid_t pid, Clock::time_point deadline) {
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0 && errno != EINTR)
            return -1;
        if (Clock::now() >= deadline)
            break;
        ::usleep(2000);
    }
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return -1;
}

} // namespace

std::optional<DisplayEnvironment> UserManager::displayEnvironment(std::chrono::milliseconds bound) {
    const char* program = nullptr;
    for (const char* candidate : {"/usr/bin/systemctl", "/bin/systemctl"})
        if (::access(candidate, X_OK) == 0) {
            program = candidate;
            break;
        }
    if (!program)
        return std::nullopt;
    // Everything the child needs is made before the fork: after it only exec-safe calls remain.
    std::vector<std::string> entries = childEnvironment();
    std::vector<char*> envp;
    for (auto& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    char* const argv[] = {const_cast<char*>("systemctl"), const_cast<char*>("--user"),
                          const_cast<char*>("show-environment"), nullptr};
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return std::nullopt;
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        // It ends with us, and finds the signals as a fresh program would (we ignore SIGPIPE).
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            _exit(127);
        ::signal(SIGPIPE, SIG_DFL);
        const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        ::dup2(null, STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::closefrom(STDERR_FILENO + 1);
        ::execve(program, argv, envp.data());
        _exit(127);
    }
    ::close(out[1]);
    if (child < 0) {
        ::close(out[0]);
        return std::nullopt;
    }
    const auto deadline = Clock::now() + bound;
    std::string listing;
    FileDescriptor output(out[0]);
    const bool complete = readAll(output.get(), listing, deadline);
    output.reset();
    if (reap(child, complete ? deadline : Clock::now()) != 0 || !complete)
        return std::nullopt;
    return DisplayEnvironment::parse(listing);
}

} // namespace lumaro::mcp
