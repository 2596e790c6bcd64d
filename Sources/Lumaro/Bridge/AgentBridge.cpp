// The application's end of the agent channel: a local socket in the support folder, one request a connection.
#include "Bridge/AgentBridge.h"

#include "HomeFolder.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace lumaro {

namespace {

/// Owns one accepted connection; the last holder closes it.
class Connection {
public:
    explicit Connection(int fd) : fd_(fd) {}
    ~Connection() { close(fd_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

timeval toTimeval(std::chrono::milliseconds d) {
    timeval t{};
    t.tv_sec = static_cast<time_t>(d.count() / 1000);
    t.tv_usec = static_cast<suseconds_t>((d.count() % 1000) * 1000);
    return t;
}

} // namespace

std::unique_ptr<AgentBridge> AgentBridge::start(const InstanceLock& lock, Options options, Handler handle,
                                                Post post, int& error) {
    (void)lock; // held by the caller for our whole life; its existence is the point
    const std::string folder = HomeFolder::support();
    if (int made = HomeFolder::makeFolders(folder); made != 0 && made != ENOTDIR) {
        error = made;
        return nullptr;
    }
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0) {
        error = errno;
        return nullptr;
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid() || (info.st_mode & 07777) != 0700) {
        error = EACCES;
        return nullptr;
    }
    const std::string path = folder + (options.check ? "/check.sock" : "/app.sock");
    int failed = 0;
    auto listener = LocalListener::listen(path, LocalListener::Existing::replaceStale, 8, failed);
    if (!listener) {
        error = failed == ENAMETOOLONG || failed == EMFILE ? failed : EADDRINUSE;
        return nullptr;
    }
    int wake[2] = {-1, -1};
    if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = EMFILE;
        return nullptr;
    }
    error = 0;
    return std::unique_ptr<AgentBridge>(
        new AgentBridge(std::move(listener), options, std::move(handle), std::move(post), wake[0], wake[1]));
}

AgentBridge::AgentBridge(std::unique_ptr<LocalListener> listener, Options options, Handler handle, Post post,
                         int wakeRead, int wakeWrite)
    : listener_(std::move(listener)), options_(options), handle_(std::move(handle)), post_(std::move(post)),
      wakeRead_(wakeRead), wakeWrite_(wakeWrite) {
    queue_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "Lumaro.bridge");
        serve();
    });
}

AgentBridge::~AgentBridge() {
    const char byte = 1;
    [[maybe_unused]] ssize_t ignored = write(wakeWrite_, &byte, 1);
    queue_.join();
    listener_.reset();
    close(wakeRead_);
    close(wakeWrite_);
}

void AgentBridge::serve() {
    for (;;) {
        pollfd fds[2] = {{listener_->descriptor(), POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents != 0)
            return;
        if (fds[0].revents & POLLIN)
            serveOne();
    }
}

void AgentBridge::serveOne() {
    const auto accepted = listener_->accept();
    if (!accepted)
        return;
    const int fd = accepted->fd;
    auto connection = std::make_shared<Connection>(fd);
    const auto peer = accepted->peer;
    if (peer.pid < 1)
        return;
    const timeval limit = toTimeval(options_.timeout);
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);

    const auto line = readLine(fd);
    if (!line)
        return;
    std::optional<AgentRequest> request;
    if (line->size() < lineLimit)
        request = AgentRequest::decode(*line);
    if (!request || !request->valid()) {
        send(invalidReply, fd);
        return;
    }
    Reply reply = [connection](nlohmann::json value) {
        std::string data;
        try {
            data = value.dump();
        } catch (const nlohmann::json::exception&) {
            return; // text that is not UTF-8 cannot be written
        }
        // Replies leave from their own thread so a slow peer blocks neither the main thread nor the queue.
        std::thread([connection, data = std::move(data)] { send(data, connection->fd()); }).detach();
    };
    post_([handle = handle_, request = std::move(*request), pid = peer.pid,
           reply = std::move(reply)]() mutable { handle(std::move(request), pid, std::move(reply)); });
}

std::optional<std::string> AgentBridge::readLine(int fd) const {
    std::string buffer;
    char chunk[4096];
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        const int ready = poll(fds, 2, static_cast<int>(options_.timeout.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || fds[1].revents != 0)
            return std::nullopt;
        const ssize_t n = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return std::nullopt;
        const std::size_t before = buffer.size();
        buffer.append(chunk, static_cast<std::size_t>(n));
        // The line ends at its first line feed, wherever the chunks happen to split; bytes after it are
        // never read as a second line.
        const std::size_t feed = buffer.find('\n', before);
        if (feed != std::string::npos && feed < lineLimit) {
            buffer.resize(feed);
            return buffer;
        }
        if (buffer.size() >= lineLimit) {
            buffer.resize(lineLimit);
            return buffer;
        }
    }
}

void AgentBridge::send(std::string_view data, int fd) {
    std::string line(data);
    line.push_back('\n');
    std::size_t written = 0;
    while (written < line.size()) {
        const ssize_t n = ::send(fd, line.data() + written, line.size() - written, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        written += static_cast<std::size_t>(n);
    }
}

} // namespace lumaro
