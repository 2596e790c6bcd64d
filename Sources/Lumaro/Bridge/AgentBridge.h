// The application's end of the agent channel: a local socket in the support folder, one request a connection.
#pragma once

#include "AgentRequest.h"
#include "Posix/InstanceLock.h"
#include "Posix/LocalListener.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace lumaro {

/// One thread of its own reads every open connection at once, each under its own deadline, and writes
/// every reply without blocking; the handler runs on the main thread.
class AgentBridge {
public:
    /// Written, followed by a line feed, for every line that is too long, undecodable or not valid.
    static constexpr std::string_view invalidReply =
        R"({"ok":false,"reason":"Invalid request. Use a trusted local development URL, plain text or a small rectangular table without formulas."})";
    static_assert(invalidReply.size() == 135);

    /// The longest accepted line: 16000 bytes of JSON and its line feed.
    static constexpr std::size_t lineLimit = 16001;
    /// Bounds on the connections open at once, which is otherwise half the descriptor limit: room for
    /// many slow peers while the rest of the app keeps descriptors of its own.
    static constexpr std::size_t fewestConnections = 16;
    static constexpr std::size_t mostConnections = 4096;

    /// Takes the reply value, serialised once at the socket; call once, from any thread. Dropping it
    /// unused, or a value that cannot be written (text that is not UTF-8), closes without a reply.
    using Reply = std::function<void(nlohmann::json value)>;
    /// Runs on the main thread for every valid request with the peer's process id.
    using Handler = std::function<void(AgentRequest request, std::int32_t peer, Reply reply)>;
    /// Runs a function on the main thread.
    using Post = std::function<void(std::function<void()>)>;

    struct Options {
        /// Selects check.sock instead of app.sock.
        bool check = false;
        /// How long a connection may take to deliver its whole line from its accept, and a reply to be
        /// written from its first byte.
        std::chrono::milliseconds timeout{2000};
        /// Connections open at once; 0 sizes it by the descriptor limit. At the limit a new connection
        /// closes the one that has waited longest without completing its line; when every one is past
        /// its line, new ones wait in the listen backlog.
        std::size_t connections = 0;
    };

    /// Makes and checks the support folder, binds the socket (recovering a stale file, which is safe
    /// only because the caller holds `lock`) and starts serving on a thread of its own. Nothing on failure,
    /// with `error` set to the file system's error, EACCES, ENAMETOOLONG, EMFILE or EADDRINUSE.
    static std::unique_ptr<AgentBridge> start(const InstanceLock& lock, Options options, Handler handle,
                                              Post post, int& error);

    /// Stops serving, closes every connection and the listener and removes the socket file while it is
    /// still ours. Replies given after this are dropped.
    ~AgentBridge();
    AgentBridge(const AgentBridge&) = delete;
    AgentBridge& operator=(const AgentBridge&) = delete;

    const std::string& path() const { return listener_->path(); }

private:
    using Clock = std::chrono::steady_clock;
    /// Replies on their way from any thread to the bridge's thread; shared with every Reply.
    struct Outbox;
    /// Answers one request exactly once, also when every copy of its Reply is dropped unused.
    struct Ticket;
    /// One open connection on the bridge's thread: reading its line, waiting for the handler, or writing.
    struct Connection {
        enum class Phase { reading, waiting, writing };
        int fd = -1;
        std::int32_t peer = 0;
        Phase phase = Phase::reading;
        /// The line read so far, or the reply line being written.
        std::string data;
        std::size_t written = 0;
        /// Bytes of its line still in the socket, only peeked at so far.
        std::size_t unread = 0;
        /// When the line must be complete, or the reply written.
        Clock::time_point deadline;
    };

    AgentBridge(std::unique_ptr<LocalListener> listener, Options options, Handler handle, Post post,
                std::shared_ptr<Outbox> outbox);
    void serve();
    void acceptWaiting(Clock::time_point now);
    /// The connection still reading that was accepted first, or the end.
    std::map<std::uint64_t, Connection>::iterator oldestReading();
    /// Reads what `connection` has sent; false once it is to be closed.
    bool read(std::uint64_t id, Connection& connection);
    /// Writes what the socket takes; false once the reply is out or the peer failed.
    static bool write(Connection& connection);
    /// Starts writing `data` and a line feed on `connection`; false when it is already done or failed.
    bool reply(Connection& connection, std::string data, Clock::time_point now) const;
    /// Takes the replies handed over: finishes writing them, or closes those done or failed.
    void collectReplies();
    /// Closes `connection`, taking the rest of its line first: a socket closed with bytes unread ends the
    /// peer's read with a reset rather than the end of its reply.
    static void finish(const Connection& connection);

    std::unique_ptr<LocalListener> listener_;
    Options options_;
    Handler handle_;
    Post post_;
    std::shared_ptr<Outbox> outbox_;
    /// In the order they were accepted (ids only grow).
    std::map<std::uint64_t, Connection> connections_;
    std::uint64_t next_ = 0;
    Clock::time_point acceptPause_{};
    std::thread queue_;
};

} // namespace lumaro
