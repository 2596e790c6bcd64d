// A throwaway X desktop for tests: Xvfb with two RandR monitors (eDP-1 left, HDMI-1 right) and openbox.
#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace lumaro::test {

class XvfbDesktop {
public:
    /// The programs the desktop and its checks need are all on PATH.
    static bool available() {
        for (const char* tool : {"Xvfb", "openbox", "xrandr", "xprop"})
            if (run({"sh", "-c", std::string("command -v ") + tool}) != 0)
                return false;
        return true;
    }

    /// Starts the server on a free display, sets up the two monitors and starts the window manager; sets
    /// DISPLAY for this process.
    XvfbDesktop() {
        try {
            start();
        } catch (...) {
            stop(manager_);
            stop(server_);
            throw;
        }
    }

    ~XvfbDesktop() {
        stop(manager_);
        stop(server_);
    }
    XvfbDesktop(const XvfbDesktop&) = delete;
    XvfbDesktop& operator=(const XvfbDesktop&) = delete;

    const std::string& display() const { return display_; }

    /// The text xprop gives for one property of the root window.
    static std::string rootProperty(const std::string& name) {
        std::string out;
        run({"xprop", "-root", name}, &out);
        return out;
    }

    /// Runs a program to its end (at most `bound`), its output in `out`; its exit status, or -1.
    static int run(const std::vector<std::string>& argv, std::string* out = nullptr,
                   std::chrono::milliseconds bound = std::chrono::seconds(10)) {
        int pipe[2] = {-1, -1};
        if (out && pipe2(pipe, O_CLOEXEC) != 0)
            return -1;
        const pid_t pid = spawn(argv, out ? pipe[1] : -1);
        if (out) {
            close(pipe[1]);
            *out = readAll(pipe[0], bound, false);
            close(pipe[0]);
        }
        return reap(pid, bound);
    }

private:
    void start() {
        int pipe[2];
        if (pipe2(pipe, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe2 failed");
        // The server writes the display number it chose to descriptor 3.
        server_ =
            spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "3840x1080x24", "-noreset", "-nolisten", "tcp"},
                  -1, pipe[1]);
        close(pipe[1]);
        // The server keeps that descriptor open, so read only its one line.
        const std::string number = readAll(pipe[0], std::chrono::seconds(10), true);
        close(pipe[0]);
        if (number.empty() || number.find_first_not_of("0123456789\n") != std::string::npos)
            throw std::runtime_error("Xvfb did not start");
        display_ = ":" + number.substr(0, number.find('\n'));
        setenv("DISPLAY", display_.c_str(), 1);
        // Giving the output to the first monitor removes the automatic whole-screen one.
        if (run({"xrandr", "--setmonitor", "eDP-1", "1920/300x1080/200+0+0", "screen"}) != 0 ||
            run({"xrandr", "--setmonitor", "HDMI-1", "1920/500x1080/300+1920+0", "none"}) != 0)
            throw std::runtime_error("xrandr failed");
        manager_ = spawn({"openbox"});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (rootProperty("_NET_SUPPORTING_WM_CHECK").find("window id") == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline)
                throw std::runtime_error("openbox did not start");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    static pid_t spawn(const std::vector<std::string>& argv, int output = -1, int fd3 = -1) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (output >= 0)
            posix_spawn_file_actions_adddup2(&actions, output, 1);
        else
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (fd3 >= 0)
            posix_spawn_file_actions_adddup2(&actions, fd3, 3);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        pid_t pid = -1;
        const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        return failed ? -1 : pid;
    }

    static std::string readAll(int fd, std::chrono::milliseconds bound, bool oneLine) {
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + bound;
        char buffer[4096];
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
                break;
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            text.append(buffer, static_cast<std::size_t>(n));
            if (oneLine && text.find('\n') != std::string::npos)
                break;
        }
        return text;
    }

    static int reap(pid_t pid, std::chrono::milliseconds bound) {
        if (pid <= 0)
            return -1;
        const auto deadline = std::chrono::steady_clock::now() + bound;
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static void stop(pid_t pid) {
        if (pid <= 0)
            return;
        kill(pid, SIGTERM);
        reap(pid, std::chrono::seconds(3));
    }

    pid_t server_ = -1;
    pid_t manager_ = -1;
    std::string display_;
};

} // namespace lumaro::test
