// The application's end of the agent channel: a local socket in the support folder, one request a connection.
#include "Bridge/AgentBridge.h"

#include "HomeFolder.h"
#include "Posix/DescriptorLimit.h"
#include "SupportFolder.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace lumaro {

struct AgentBridge::Outbox {
    /// A reply handed over: the line with its line feed and how much of it is already written, or
    /// nothing (close without a reply); `sent` says when its first byte went out.
    struct Item {
        std::uint64_t id;
        std::optional<std::string> line;
        std::size_t written = 0;
        Clock::time_point sent;
    };

    Outbox(int read, int write) : wakeRead(read), wakeWrite(write) {}
    /// The last Reply may outlive the bridge: the wake-up pipe goes with us, so a late wake never writes to
    /// a descriptor reused meanwhile, nor to a pipe without a reader.
    ~Outbox() {
        close(wakeRead);
        close(wakeWrite);
    }
    Outbox(const Outbox&) = delete;
    Outbox& operator=(const Outbox&) = delete;

    /// Writes what the socket takes at once from the answering thread, which saves the reply a hop to
    /// the bridge's thread; the rest (or the close) is handed to it. Dropped once the bridge stopped.
    void push(std::uint64_t id, int fd, std::optional<std::string> line) {
        std::unique_lock guard(mutex);
        if (!open)
            return;
        Item item{id, std::move(line), 0, Clock::now()};
        if (item.line) {
            // The bridge's thread leaves a waiting connection's descriptor alone until this item
            // arrives, and closes none before `open` is cleared under this mutex.
            bool failed = false;
            while (item.written < item.line->size()) {
                const ssize_t n = ::send(fd, item.line->data() + item.written,
                                         item.line->size() - item.written, MSG_NOSIGNAL);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                    break;
                if (n <= 0) {
                    failed = true;
                    break;
                }
                item.written += static_cast<std::size_t>(n);
            }
            if (failed)
                item.line.reset();
            else if (item.written == item.line->size())
                // The peer reads to the end: it has its whole reply now, the close can follow.
                ::shutdown(fd, SHUT_WR);
        }
        items.push_back(std::move(item));
        // Woken once the mutex is free, so that its take() does not wait for us.
        guard.unlock();
        wake();
    }
    /// Wakes the bridge's thread; a full pipe already holds a wake-up.
    void wake() const {
        const char byte = 1;
        [[maybe_unused]] ssize_t ignored = ::write(wakeWrite, &byte, 1);
    }
    std::vector<Item> take() {
        std::lock_guard guard(mutex);
        return std::exchange(items, {});
    }

    std::mutex mutex;
    std::vector<Item> items;
    bool open = true;
    std::atomic<bool> stopping = false;
    const int wakeRead;
    const int wakeWrite;
};

struct AgentBridge::Ticket {
    Ticket(std::shared_ptr<Outbox> outbox, std::uint64_t id, int fd)
        : outbox(std::move(outbox)), id(id), fd(fd) {}
    ~Ticket() { answer(std::nullopt); }
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;

    void answer(std::optional<std::string> line) {
        if (!done.exchange(true))
            outbox->push(id, fd, std::move(line));
    }

    const std::shared_ptr<Outbox> outbox;
    const std::uint64_t id;
    const int fd;
    std::atomic<bool> done = false;
};

std::unique_ptr<AgentBridge> AgentBridge::start(const InstanceLock& lock, Options options, Handler handle,
                                                Post post, int& error) {
    (void)lock; // held by the caller for our whole life; its existence is the point
    const std::string folder = HomeFolder::support();
    if (const int refused = SupportFolder::prepare(folder); refused != 0) {
        error = refused;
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
    if (options.connections == 0)
        options.connections = std::clamp(DescriptorLimit::current() / 2, fewestConnections, mostConnections);
    error = 0;
    return std::unique_ptr<AgentBridge>(new AgentBridge(std::move(listener), options, std::move(handle),
                                                        std::move(post),
                                                        std::make_shared<Outbox>(wake[0], wake[1])));
}

AgentBridge::AgentBridge(std::unique_ptr<LocalListener> listener, Options options, Handler handle, Post post,
                         std::shared_ptr<Outbox> outbox)
    : listener_(std::move(listener)), options_(options), handle_(std::move(handle)), post_(std::move(post)),
      outbox_(std::move(outbox)) {
    queue_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "Lumaro.bridge");
        serve();
    });
}

AgentBridge::~AgentBridge() {
    outbox_->stopping = true;
    outbox_->wake();
    queue_.join();
    {
        // Replies still on their way find the outbox closed and never touch the descriptors below.
        std::lock_guard guard(outbox_->mutex);
        outbox_->open = false;
    }
    for (const auto& [id, connection] : connections_)
        finish(connection);
    listener_.reset();
}

void AgentBridge::serve() {
    std::vector<pollfd> fds;
    std::vector<std::uint64_t> ids;
    for (;;) {
        // Checked again before every wait: the wake byte of the stop may already have been drained along
        // with a reply's.
        if (outbox_->stopping)
            return;
        Clock::time_point now = Clock::now();
        fds.clear();
        ids.clear();
        fds.push_back({outbox_->wakeRead, POLLIN, 0});
        // At the limit a new connection takes the place of a slow one, so only connections that are all
        // past their line keep new ones waiting.
        const bool room = connections_.size() < options_.connections || oldestReading() != connections_.end();
        const bool accepting = room && now >= acceptPause_;
        fds.push_back({listener_->descriptor(), static_cast<short>(accepting ? POLLIN : 0), 0});
        std::optional<Clock::time_point> soonest;
        if (!accepting && room)
            soonest = acceptPause_;
        for (const auto& [id, connection] : connections_) {
            // A connection waiting for its handler is not polled: its peer's hang-up would only spin us.
            if (connection.phase == Connection::Phase::waiting)
                continue;
            fds.push_back(
                {connection.fd,
                 static_cast<short>(connection.phase == Connection::Phase::reading ? POLLIN : POLLOUT), 0});
            ids.push_back(id);
            soonest = soonest ? std::min(*soonest, connection.deadline) : connection.deadline;
        }
        int wait = -1;
        if (soonest) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*soonest - now).count();
            wait = static_cast<int>(std::clamp<long long>(left, 0, 60'000));
        }
        if (poll(fds.data(), fds.size(), wait) < 0 && errno != EINTR)
            return;
        if (outbox_->stopping)
            return;
        now = Clock::now();
        if (fds[0].revents != 0) {
            char drain[64];
            while (::read(outbox_->wakeRead, drain, sizeof drain) > 0) {
            }
            collectReplies();
        }
        // Lines are handed on in the order they were completed: the order of this scan.
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (fds[i + 2].revents == 0)
                continue;
            const auto found = connections_.find(ids[i]);
            if (found == connections_.end())
                continue;
            Connection& connection = found->second;
            const bool open = connection.phase == Connection::Phase::reading ? read(found->first, connection)
                                                                             : write(connection);
            if (!open) {
                finish(connection);
                connections_.erase(found);
            }
        }
        // A line not complete, or a reply not written, by its deadline is dropped without a word.
        for (auto it = connections_.begin(); it != connections_.end();) {
            if (it->second.phase != Connection::Phase::waiting && it->second.deadline <= now) {
                finish(it->second);
                it = connections_.erase(it);
            } else {
                ++it;
            }
        }
        if (fds[1].revents != 0)
            acceptWaiting(now);
    }
}

std::map<std::uint64_t, AgentBridge::Connection>::iterator AgentBridge::oldestReading() {
    return std::ranges::find_if(
        connections_, [](const auto& entry) { return entry.second.phase == Connection::Phase::reading; });
}

void AgentBridge::acceptWaiting(Clock::time_point now) {
    for (;;) {
        const bool full = connections_.size() >= options_.connections;
        if (full && oldestReading() == connections_.end())
            return;
        const auto accepted = listener_->accept(true);
        if (!accepted) {
            // Out of descriptors or memory, the listener stays readable: try again a little later.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                acceptPause_ = now + std::chrono::milliseconds(100);
            return;
        }
        if (accepted->peer.pid < 1) {
            close(accepted->fd);
            continue;
        }
        if (full) {
            // Peers that connect and never finish a line must not lock out those that do: the one that
            // has waited longest makes room, as it would at its deadline.
            const auto slowest = oldestReading();
            finish(slowest->second);
            connections_.erase(slowest);
        }
        Connection connection;
        connection.fd = accepted->fd;
        connection.peer = accepted->peer.pid;
        // The whole line has one deadline from the accept, however slowly its bytes arrive.
        connection.deadline = now + options_.timeout;
        const std::uint64_t id = next_++;
        auto& kept = connections_.emplace(id, std::move(connection)).first->second;
        // The peer usually sent its line with the connect: read it now rather than after another poll.
        if (!read(id, kept)) {
            finish(kept);
            connections_.erase(id);
            // Done at once: the next poll tells whether another one waits, which saves an accept that
            // would mostly find the backlog empty.
            return;
        }
    }
}

bool AgentBridge::read(std::uint64_t id, Connection& connection) {
    char chunk[4096];
    for (;;) {
        // A first chunk that holds the whole line is only peeked at, and taken at the close: taking it
        // wakes the peer, asleep in its read, for nothing, and it is asleep again when its reply comes.
        const bool peek = connection.data.empty() && connection.unread == 0;
        ssize_t n = recv(connection.fd, chunk, sizeof chunk, peek ? MSG_PEEK : 0);
        if (peek && n > 0 && std::memchr(chunk, '\n', static_cast<std::size_t>(n)) == nullptr)
            n = recv(connection.fd, chunk, sizeof chunk, 0);
        else if (peek && n > 0)
            connection.unread = static_cast<std::size_t>(n);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        if (n <= 0)
            return false; // closed or failed before its line feed
        std::string& buffer = connection.data;
        const std::size_t before = buffer.size();
        buffer.append(chunk, static_cast<std::size_t>(n));
        // The line ends at its first line feed, wherever the chunks happen to split; bytes after it are
        // never read as a second line.
        const std::size_t feed = buffer.find('\n', before);
        if (feed == std::string::npos && buffer.size() < lineLimit)
            continue;
        if (feed == std::string::npos || feed >= lineLimit)
            return reply(connection, std::string(invalidReply), Clock::now());
        auto request = AgentRequest::decode(std::string_view(buffer).substr(0, feed));
        if (!request || !request->valid())
            return reply(connection, std::string(invalidReply), Clock::now());
        connection.phase = Connection::Phase::waiting;
        connection.data.clear();
        auto ticket = std::make_shared<Ticket>(outbox_, id, connection.fd);
        Reply answer = [ticket](nlohmann::json value) {
            std::optional<std::string> text;
            try {
                text = value.dump();
                text->push_back('\n');
            } catch (const nlohmann::json::exception&) {
                // text that is not UTF-8 cannot be written: the connection closes without a reply
                text.reset();
            }
            ticket->answer(std::move(text));
        };
        post_([handle = handle_, request = std::move(*request), pid = connection.peer,
               answer = std::move(answer)]() mutable { handle(std::move(request), pid, std::move(answer)); });
        return true;
    }
}

bool AgentBridge::reply(Connection& connection, std::string data, Clock::time_point now) const {
    connection.phase = Connection::Phase::writing;
    connection.data = std::move(data);
    connection.data.push_back('\n');
    connection.written = 0;
    connection.deadline = now + options_.timeout;
    return write(connection);
}

bool AgentBridge::write(Connection& connection) {
    while (connection.written < connection.data.size()) {
        const ssize_t n = ::send(connection.fd, connection.data.data() + connection.written,
                                 connection.data.size() - connection.written, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        if (n <= 0)
            return false;
        connection.written += static_cast<std::size_t>(n);
    }
    return false; // all written: the connection is done
}

void AgentBridge::collectReplies() {
    for (auto& item : outbox_->take()) {
        const auto found = connections_.find(item.id);
        if (found == connections_.end())
            continue;
        Connection& connection = found->second;
        bool open = false;
        if (item.line) {
            connection.phase = Connection::Phase::writing;
            connection.data = std::move(*item.line);
            connection.written = item.written;
            connection.deadline = item.sent + options_.timeout;
            open = write(connection);
        }
        if (!open) {
            finish(connection);
            connections_.erase(found);
        }
    }
}

void AgentBridge::finish(const Connection& connection) {
    char discard[4096];
    for (std::size_t left = connection.unread; left > 0;) {
        const ssize_t n = recv(connection.fd, discard, std::min(left, sizeof discard), MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        left -= static_cast<std::size_t>(n);
    }
    close(connection.fd);
}

} // namespace lumaro
