// Connecting to the application, starting it on demand, and the request and reply lines.
#include "AppChannel.h"

#include "JsonText.h"
#include "SocketAddress.h"
#include "SupportFolder.h"
#include "WriteAll.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace lumaro::mcp {

using nlohmann::json;

namespace {

// Carries one operation at a time to the application over a Unix stream socket and reads back one
// reply line. send builds and measures the request first, then asks channel for a connection;
// channel tries connectApp and only after that fails considers starting the application and
// polling for it. Every send opens its own socket, so no connection outlives a call.
constexpr std::size_t replyLimit = 65536;
constexpr std::size_t replyChunk = 4096;

void pause(std::chrono::milliseconds delay) {
    timespec left{static_cast<time_t>(delay.count() / 1000),
                  static_cast<long>(delay.count() % 1000) * 1000000L};
    // nanosleep writes the unslept time back into left, so a signal resumes the remainder instead
    // of restarting the whole delay.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

} // namespace

Result<FileDescriptor> AppChannel::connectApp(std::chrono::milliseconds bound) const {
    const std::string& path = context_.socketPath;
    const auto address = path.empty() ? std::nullopt : SocketAddress::make(path);
    if (!address)
        return Failure::unavailable();

    FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.valid())
        return Failure::unavailable();

    const auto ms = timings_.receiveTimeout.count();
    timeval timeout{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
    ::setsockopt(socket.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    // A listener whose backlog is full (an application that hangs) would hold connect forever; the send
    // time-out bounds it on local sockets (zero would mean no bound). Sends get the receive bound afterwards.
    const auto wait = std::max<long long>(bound.count(), 1);
    const timeval connectBound{static_cast<time_t>(wait / 1000),
                               static_cast<suseconds_t>((wait % 1000) * 1000)};
    ::setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &connectBound, sizeof connectBound);

    int rc;
    do
        rc = ::connect(socket.get(), address->get(), SocketAddress::length);
    while (rc != 0 && errno == EINTR);
    if (rc != 0)
        return Failure::unavailable();
    ::setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);

    // Only an application of our own user may see the request.
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(socket.get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || length != sizeof peer ||
        peer.uid != ::getuid())
        return Failure::unavailable();
    return socket;
}

Result<FileDescriptor> AppChannel::channel(const std::string& op) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timings_.connectBudget;
    const auto left = [deadline] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    };
    if (auto socket = connectApp(std::min(timings_.connectBound, left())))
        return socket;
    // Tidying up never brings the application back, and check mode pairs with a bridge check that is
    // started by hand.
    if (context_.check || op == "close" || op == "stopPlaywright")
        return Failure::unavailable();
    if (!context_.inBundle())
        return Failure::unavailable();
    // The application serves only from a private folder of our own; started where it cannot, it would
    // only keep the call waiting.
    if (context_.base.empty() || SupportFolder::prepare(context_.base) != 0)
        return Failure::unavailable();
    if (!starter_.running() && !starter_.start())
        return Failure::unavailable();
    for (int attempt = 0; attempt < timings_.retries; ++attempt) {
        pause(std::max(std::min(timings_.retryDelay, left()), std::chrono::milliseconds(0)));
        if (left().count() < 1)
            break;
        if (auto socket = connectApp(std::min(timings_.connectBound, left())))
            return socket;
    }
    return Failure::unavailable();
}

Result<json> AppChannel::send(const std::string& op, const json& payload) {
    json request = payload.is_object() ? payload : json::object();
    // These keys are set after the payload is copied, so a payload key of the same name cannot
    // replace them.
    request["agent"] = context_.agent;
    request["session"] = context_.session;
    request["operation"] = op;

    std::string line;
    try {
        // dump throws when a string is not valid UTF-8.
        line = request.dump();
    } catch (const json::exception&) {
        return Failure::unavailable();
    }
    // Measured before connecting, so an oversized request never starts the application; 16000
    // bytes pass and 16001 do not.
    if (line.size() > requestLimit)
        return Failure{"Request too large."};

    auto socket = channel(op);
    if (!socket)
        return socket.failure();

    line += '\n';
    if (!writeAll(socket->get(), line))
        return Failure::unavailable();

    std::string reply;
    // Reading ends at a line feed closing a chunk, at end of stream, or once 65536 bytes are held;
    // the last chunk may overshoot that by up to 4095 bytes.
    while (reply.size() < replyLimit) {
        char chunk[replyChunk];
        const ssize_t n = ::recv(socket->get(), chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Failure::unavailable();
        if (n == 0)
            break;
        reply.append(chunk, static_cast<std::size_t>(n));
        if (reply.back() == '\n')
            break;
    }
    socket->reset();

    const auto parsed = JsonText::parse(reply);
    if (!parsed)
        return Failure::unavailable();
    if (!parsed->is_object())
        return Failure::unavailable();
    const auto ok = parsed->find("ok");
    // The type test comes first because get<bool> throws on other types; a reply with "ok": 1
    // therefore counts as declined.
    if (ok != parsed->end() && ok->is_boolean() && ok->get<bool>())
        return *parsed;
    const auto reason = parsed->find("reason");
    if (reason != parsed->end() && reason->is_string())
        return Failure{reason->get<std::string>()};
    return Failure{"Request declined."};
}

} // namespace lumaro::mcp
