// A stand-in for the application's socket: records each request line and answers from a script.
#pragma once

#include <nlohmann/json.hpp>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <mutex>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace lumaro::test {

class FakeAppServer {
public:
    struct Answer {
        /// Bytes written back, verbatim (add the line feed yourself).
        std::string bytes;
        /// Keep the connection open without writing anything until the server is destroyed.
        bool hold = false;
    };
    /// Gets the request line as received (with its line feed, if one came) and decides the answer.
    using Script = std::function<Answer(const std::string& line)>;

    /// Answers the listed replies in turn, then {"ok":true} to every further request.
    static Script replies(std::vector<Answer> answers) {
        auto queue = std::make_shared<std::vector<Answer>>(std::move(answers));
        auto next = std::make_shared<std::size_t>(0);
        return [queue, next](const std::string&) {
            if (*next < queue->size())
                return (*queue)[(*next)++];
            return Answer{"{\"ok\":true}\n"};
        };
    }

    /// Serves on `socketPath`, making its folder (mode 0700) when missing.
    FakeAppServer(const std::filesystem::path& socketPath, Script script = replies({}))
        : path_(socketPath), script_(std::move(script)) {
        std::filesystem::create_directories(path_.parent_path());
        ::chmod(path_.parent_path().c_str(), 0700);
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string text = path_.string();
        if (listener_ < 0 || text.size() >= sizeof address.sun_path)
            throw std::runtime_error("fake server: bad socket path");
        std::memcpy(address.sun_path, text.data(), text.size());
        ::unlink(text.c_str());
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 8) != 0)
            throw std::runtime_error(std::string("fake server: ") + std::strerror(errno));
        if (pipe2(wake_, O_CLOEXEC) != 0)
            throw std::runtime_error("fake server: pipe2");
        thread_ = std::thread([this] { serve(); });
    }

    ~FakeAppServer() {
        const char byte = 0;
        (void)!::write(wake_[1], &byte, 1);
        thread_.join();
        for (int fd : held_)
            ::close(fd);
        ::close(listener_);
        ::close(wake_[0]);
        ::close(wake_[1]);
        ::unlink(path_.c_str());
    }
    FakeAppServer(const FakeAppServer&) = delete;
    FakeAppServer& operator=(const FakeAppServer&) = delete;

    /// Every request line received so far, in order.
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

    /// The received lines parsed as JSON (a line that does not parse gives a discarded value).
    std::vector<nlohmann::json> requests() const {
        std::vector<nlohmann::json> parsed;
        for (const auto& line : lines())
            parsed.push_back(nlohmann::json::parse(line, nullptr, false));
        return parsed;
    }

    /// The "operation" of every request received so far.
    std::vector<std::string> operations() const {
        std::vector<std::string> ops;
        for (const auto& request : requests())
            ops.push_back(request.is_object() ? request.value("operation", "") : "?");
        return ops;
    }

    /// Waits until `count` requests have come in; false after `timeout`.
    bool waitFor(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, timeout, [&] { return lines_.size() >= count; });
    }

private:
    void serve() {
        for (;;) {
            pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (fds[1].revents)
                return;
            const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            std::string line;
            if (!readLine(connection, line)) {
                ::close(connection);
                continue;
            }
            {
                std::lock_guard lock(mutex_);
                lines_.push_back(line);
            }
            arrived_.notify_all();
            const Answer answer = script_(line);
            std::size_t done = 0;
            while (done < answer.bytes.size()) {
                const ssize_t n =
                    ::send(connection, answer.bytes.data() + done, answer.bytes.size() - done, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                done += static_cast<std::size_t>(n);
            }
            if (answer.hold)
                held_.push_back(connection);
            else
                ::close(connection);
        }
    }

    // Reads up to and including the first line feed, or to the end of the stream; gives up after 5 s.
    bool readLine(int connection, std::string& line) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{connection, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char chunk[4096];
            const ssize_t n = ::recv(connection, chunk, sizeof chunk, 0);
            if (n <= 0)
                return !line.empty();
            line.append(chunk, static_cast<std::size_t>(n));
            if (line.back() == '\n')
                return true;
        }
        return false;
    }

    std::filesystem::path path_;
    Script script_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::vector<int> held_;
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::vector<std::string> lines_;
    std::thread thread_;
};

} // namespace lumaro::test
