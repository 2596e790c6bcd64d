// X tools for tests on a real X display (the one x11-desktop provides): run a program, read a root property.
#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Runs command-line programs as child processes and captures what they print, so a test can ask
// the X server about its root window through xprop. A run starts the child, drains its output
// through a pipe when the caller wants it, and then reaps it for the exit status. The class holds
// no state: each call opens and closes its own pipe and waits for its own child.
extern char** environ;

namespace lumaro::test {

class XTool {
public:
    /// The text xprop gives for one property of the root window.
    static std::string rootProperty(const std::string& name) {
        std::string out;
        // The exit status is dropped, so a failed run shows up only as whatever text was captured,
        // possibly none.
        run({"xprop", "-root", name}, &out);
        return out;
    }

    /// Runs a program to its end (at most `bound`), its output in `out`; its exit status, or -1.
    static int run(const std::vector<std::string>& argv, std::string* out = nullptr,
                   std::chrono::milliseconds bound = std::chrono::seconds(10)) {
        int pipe[2] = {-1, -1};
        if (out && pipe2(pipe, O_CLOEXEC) != 0)
            return -1;
        // Passing -1 tells spawn that nobody wants the output, and it then goes to /dev/null.
        const pid_t pid = spawn(argv, out ? pipe[1] : -1);
        if (out) {
            // The parent must drop its copy of the write end before reading, otherwise the pipe
            // would never report end of file after the child exits.
            close(pipe[1]);
            *out = readAll(pipe[0], bound);
            close(pipe[0]);
        }
        return reap(pid, bound);
    }

private:
    static pid_t spawn(const std::vector<std::string>& argv, int output) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (output >= 0)
            posix_spawn_file_actions_adddup2(&actions, output, 1);
        else
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        // Error text is discarded, so it never mixes with the captured output.
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<char*> args;
        // The pointers refer to the caller's strings, which outlive the spawn call; the cast is
        // needed because the argument array is declared as non-const char pointers.
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        pid_t pid = -1;
        // This variant searches PATH, so a bare name such as "xprop" is enough.
        const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        return failed ? -1 : pid;
    }

    static std::string readAll(int fd, std::chrono::milliseconds bound) {
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + bound;
        char buffer[4096];
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            pollfd p{fd, POLLIN, 0};
            // The time left is recomputed on each pass, so a child that keeps printing in small
            // pieces cannot extend the deadline.
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
                break;
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        return text;
    }

    static int reap(pid_t pid, std::chrono::milliseconds bound) {
        // A failed spawn arrives here as -1, and passing that to waitpid would mean waiting for
        // any child of the test program.
        if (pid <= 0)
            return -1;
        const auto deadline = std::chrono::steady_clock::now() + bound;
        int status = 0;
        // WNOHANG gives 0 while the child is still running, so the loop polls every 5 ms.
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                // The blocking wait after the kill collects the child, which would otherwise
                // remain as a zombie.
                waitpid(pid, &status, 0);
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // A child ended by a signal has no exit status and is reported as -1, like one that never
        // started.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

} // namespace lumaro::test
