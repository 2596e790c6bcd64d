// Runs lumaro-testwindow as a child for a test: its window ids, one-line commands, and a bounded stop.
#pragma once

#include "Rect.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace lumaro::test {

class TestWindowProcess {
public:
    /// Starts `program` with `arguments` and waits (at most 10 s) until it printed one id per window.
    explicit TestWindowProcess(const std::vector<std::string>& arguments,
                               std::string program = LUMARO_TESTWINDOW) {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe2 failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        std::vector<char*> argv{program.data()};
        std::vector<std::string> copies = arguments;
        for (std::string& a : copies)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const int failed = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        input_ = in[1];
        output_ = out[0];
        if (failed) {
            pid_ = 0;
            stop();
            throw std::runtime_error("cannot start " + program);
        }
        int windows = 1;
        for (const std::string& a : arguments)
            windows += a == "--window";
        try {
            for (int i = 0; i < windows; ++i)
                windows_.push_back(static_cast<uint32_t>(std::stoul(line())));
        } catch (...) {
            stop(); // no destructor runs for an object whose constructor threw
            throw;
        }
    }

    ~TestWindowProcess() { stop(); }
    TestWindowProcess(const TestWindowProcess&) = delete;
    TestWindowProcess& operator=(const TestWindowProcess&) = delete;

    int32_t pid() const { return static_cast<int32_t>(pid_); }
    const std::vector<uint32_t>& windows() const { return windows_; }
    uint32_t window(std::size_t index = 0) const { return windows_.at(index); }

    /// The window manager's own frame of `window` (any window on the display), read by the test program
    /// without our code.
    Rect frameOf(uint32_t window) {
        std::istringstream in(command("frame " + std::to_string(window)));
        Rect r;
        in >> r.x >> r.y >> r.width >> r.height;
        return r;
    }
    /// The window manager's own frame of this program's window `index`.
    Rect frame(std::size_t index = 0) { return frameOf(window(index)); }

    /// Sends one command line and returns the program's one-line answer.
    std::string command(const std::string& text) {
        const std::string line = text + "\n";
        if (write(input_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            throw std::runtime_error("cannot write to the test program");
        return this->line();
    }

    /// The next line the program prints, waiting at most 10 s.
    std::string line() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            if (const std::size_t end = buffer_.find('\n'); end != std::string::npos) {
                std::string text = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return text;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd fd{output_, POLLIN, 0};
            if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0)
                throw std::runtime_error("the test program did not answer in time");
            char chunk[256];
            const ssize_t n = read(output_, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                throw std::runtime_error("the test program ended");
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

private:
    // Closes the program's input, waits up to 3 s for it to end, then kills it; always reaps it.
    void stop() {
        if (input_ >= 0)
            close(input_); // the program ends when its input closes
        if (pid_ > 0) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            while (waitpid(pid_, nullptr, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() >= deadline) {
                    kill(pid_, SIGKILL);
                    waitpid(pid_, nullptr, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        if (output_ >= 0)
            close(output_);
        input_ = output_ = -1;
        pid_ = 0;
    }

    pid_t pid_ = 0;
    int input_ = -1;
    int output_ = -1;
    std::string buffer_;
    std::vector<uint32_t> windows_;
};

} // namespace lumaro::test
