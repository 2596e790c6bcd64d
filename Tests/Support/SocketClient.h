// A test client of the agent socket: connect, write in pieces, read the reply to the end.
#pragma once

#include "SocketAddress.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace lumaro::test {

class SocketClient {
public:
    /// Connects to `path`; `connected()` tells whether it worked.
    explicit SocketClient(const std::string& path) {
        const auto address = SocketAddress::make(path);
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (!address || connect(fd_, address->get(), SocketAddress::length) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~SocketClient() {
        if (fd_ >= 0)
            close(fd_);
    }
    SocketClient(const SocketClient&) = delete;
    SocketClient& operator=(const SocketClient&) = delete;

    bool connected() const { return fd_ >= 0; }

    /// Writes each piece in its own write, pausing between them.
    void write(const std::vector<std::string>& pieces,
               std::chrono::milliseconds pause = std::chrono::milliseconds(0)) {
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (i > 0)
                std::this_thread::sleep_for(pause);
            std::size_t done = 0;
            while (done < pieces[i].size()) {
                const ssize_t n = send(fd_, pieces[i].data() + done, pieces[i].size() - done, MSG_NOSIGNAL);
                if (n <= 0)
                    return;
                done += static_cast<std::size_t>(n);
            }
        }
    }

    /// Everything the server sends until it closes; nothing when it stays open past `limit`.
    std::optional<std::string> readAll(std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
        std::string received;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{fd_, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) != 1)
                return std::nullopt;
            char chunk[4096];
            const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
            reset_ = n < 0 && errno == ECONNRESET;
            if (n <= 0)
                return received;
            received.append(chunk, static_cast<std::size_t>(n));
        }
    }

    /// Whether the last readAll() ended with a reset rather than the end of the stream.
    bool reset() const { return reset_; }

    /// True once the server closed its socket within `limit` (not only its sending half).
    bool hungUp(std::chrono::milliseconds limit) {
        pollfd p{fd_, 0, 0};
        return poll(&p, 1, static_cast<int>(limit.count())) == 1 && (p.revents & POLLHUP) != 0;
    }

    /// True once the server closed its end within `limit`, whether or not anything is left to read.
    bool closedByServer(std::chrono::milliseconds limit) {
        pollfd p{fd_, POLLRDHUP, 0};
        return poll(&p, 1, static_cast<int>(limit.count())) == 1 && (p.revents & (POLLRDHUP | POLLHUP)) != 0;
    }

private:
    int fd_ = -1;
    bool reset_ = false;
};

} // namespace lumaro::test
