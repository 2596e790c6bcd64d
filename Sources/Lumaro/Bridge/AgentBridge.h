// The application's end of the agent channel: a local socket in the support folder, one request a connection.
#pragma once

#include "AgentRequest.h"
#include "Posix/InstanceLock.h"
#include "Posix/LocalListener.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace lumaro {

class AgentBridge {
public:
    /// Written, followed by a line feed, for every line that is too long, undecodable or not valid.
    static constexpr std::string_view invalidReply =
        R"({"ok":false,"reason":"Invalid request. Use a trusted local development URL, plain text or a small rectangular table without formulas."})";
    static_assert(invalidReply.size() == 135);

    /// The longest accepted line: 16000 bytes of JSON and its line feed.
    static constexpr std::size_t lineLimit = 16001;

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
        /// Receive and send time-out of every connection.
        std::chrono::milliseconds timeout{2000};
    };

    /// Makes and checks the support folder, binds the socket (recovering a stale file, which is safe
    /// only because the caller holds `lock`) and starts serving on a thread of its own. Nothing on failure,
    /// with `error` set to the file system's error, EACCES, ENAMETOOLONG, EMFILE or EADDRINUSE.
    static std::unique_ptr<AgentBridge> start(const InstanceLock& lock, Options options, Handler handle,
                                              Post post, int& error);

    /// Stops serving, closes the listener and removes the socket file while it is still ours.
    ~AgentBridge();
    AgentBridge(const AgentBridge&) = delete;
    AgentBridge& operator=(const AgentBridge&) = delete;

    /// Writes `data` and one line feed, stopping silently at the first failed write.
    static void send(std::string_view data, int fd);

    const std::string& path() const { return listener_->path(); }

private:
    AgentBridge(std::unique_ptr<LocalListener> listener, Options options, Handler handle, Post post,
                int wakeRead, int wakeWrite);
    void serve();
    void serveOne();
    /// The request line without its line feed; nothing when the connection ended or timed out first;
    /// a line longer than the limit comes back as more than `lineLimit` bytes.
    std::optional<std::string> readLine(int fd) const;

    std::unique_ptr<LocalListener> listener_;
    Options options_;
    Handler handle_;
    Post post_;
    int wakeRead_;
    int wakeWrite_;
    std::thread queue_;
};

} // namespace lumaro
