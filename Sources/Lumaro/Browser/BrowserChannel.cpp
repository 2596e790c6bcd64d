// The DevTools-protocol client of one staged browser: one WebSocket, one request at a time, each answered
// by the response with its id.
#include "Browser/BrowserChannel.h"

#include "JsonText.h"

#include <QMetaObject>
#include <QNetworkProxy>
#include <QTimer>
#include <QUrl>

#include <coroutine>

namespace lumaro {

using json = nlohmann::json;

namespace {

/// Frames kept while no call reads them (protocol events); the oldest go first.
constexpr std::size_t frameLimit = 1024;
// 16,777,216 bytes, applied by the constructor to a whole message and to a single frame alike.
constexpr qint64 messageLimit = 16 * 1024 * 1024;

BrowserChannel::Error verdict(BrowserChannel::Verdict verdict, std::string detail) {
    return {verdict, std::move(detail)};
}

/// Resumes its coroutine at the channel's next change or when the time is up, whichever comes first, always
/// from the event loop, so the coroutine never runs inside the socket's signal. Copies share one wait.
class NextChange {
public:
    // The wait is only allocated here; signals and timer are connected in await_suspend, once
    // there is a coroutine handle to resume.
    NextChange(BrowserChannel* channel, std::chrono::milliseconds timeout)
        : wait_(std::make_shared<Wait>(channel, timeout)) {}

    // Always suspends, even if something changed a moment ago, so callers must look at the
    // channel's state before they await.
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        // The lambdas hold their own reference to the wait, so it does not depend on this awaiter
        // object staying alive.
        const std::shared_ptr<Wait> wait = wait_;
        wait->handle = handle;
        BrowserChannel* channel = wait->channel;
        wait->connection =
            QObject::connect(channel, &BrowserChannel::changed, channel, [wait] { wait->finish(); });
        wait->timer.setSingleShot(true);
        QObject::connect(&wait->timer, &QTimer::timeout, channel, [wait] { wait->finish(); });
        wait->timer.start(wait->timeout);
    }
    void await_resume() const {}

private:
    struct Wait {
        Wait(BrowserChannel* channel, std::chrono::milliseconds timeout)
            : channel(channel), timeout(timeout) {}
        // Both the change signal and the timer lead here, and several changes may come before the
        // queued resume runs. The flag lets only the first one through, since resuming a coroutine
        // twice is undefined behaviour.
        void finish() {
            if (done)
                return;
            done = true;
            QObject::disconnect(connection);
            timer.stop();
            // Queued on the channel, so the resume runs after the emitting signal handler has
            // returned; Qt drops the queued call if the channel is destroyed first.
            QMetaObject::invokeMethod(
                channel, [resume = handle] { resume.resume(); }, Qt::QueuedConnection);
        }
        BrowserChannel* channel;
        std::chrono::milliseconds timeout;
        std::coroutine_handle<> handle;
        QMetaObject::Connection connection;
        QTimer timer;
        bool done = false;
    };
    std::shared_ptr<Wait> wait_;
};

} // namespace

BrowserChannel::BrowserChannel(const std::string& endpoint, QObject* parent)
    // An empty origin sends no Origin header, which the browser would refuse.
    : QObject(parent), socket_(QString(), QWebSocketProtocol::VersionLatest, this) {
    // The proxy and the size limits are set before open() starts the connection at the end of the
    // constructor.
    socket_.setProxy(QNetworkProxy::NoProxy);
    socket_.setMaxAllowedIncomingMessageSize(messageLimit);
    socket_.setMaxAllowedIncomingFrameSize(messageLimit);
    // Text and binary messages share one queue in order of arrival, and the flag tells call()
    // which kind it has. The frame is stored before changed() is emitted, so a woken call finds
    // it.
    const auto keep = [this](bool text, QByteArray bytes) {
        if (frames_.size() == frameLimit)
            frames_.pop_front();
        frames_.push_back({text, std::move(bytes)});
        Q_EMIT changed();
    };
    connect(&socket_, &QWebSocket::textMessageReceived, this,
            [keep](const QString& message) { keep(true, message.toUtf8()); });
    connect(&socket_, &QWebSocket::binaryMessageReceived, this,
            [keep](const QByteArray& message) { keep(false, message); });
    // Wakes a call that is waiting for the handshake before it sends.
    connect(&socket_, &QWebSocket::connected, this, &BrowserChannel::changed);
    connect(&socket_, &QWebSocket::disconnected, this, [this] {
        dead_ = true;
        // The first reason is kept: when an error is followed by the disconnect, callers still see
        // the error's text.
        if (problem_.empty())
            problem_ = "The DevTools connection closed.";
        Q_EMIT changed();
    });
    connect(&socket_, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
            [this](QAbstractSocket::SocketError) {
                dead_ = true;
                if (problem_.empty())
                    problem_ = socket_.errorString().toStdString();
                Q_EMIT changed();
            });
    socket_.open(QUrl(QString::fromStdString(endpoint)));
}

BrowserChannel::~BrowserChannel() {
    // Aborting can emit disconnected; without this line the handler would run and emit changed()
    // from an object under destruction.
    socket_.disconnect(this);
    socket_.abort();
}

// True means only that the wait ended, by a change or by the timer, so callers loop and test their
// condition again. If 300 ms pass without a change, this call still returns true and the next
// finds no time left and returns false.
QCoro::Task<bool> BrowserChannel::waitUntil(std::chrono::steady_clock::time_point deadline) {
    // The cast drops fractions, so 0.4 ms left counts as 0 and as expired.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
        co_return false;
    co_await NextChange(this, left);
    co_return true;
}

// Calls must not overlap: answers are matched against sequence_, the newest id, and each call
// takes frames from the same queue, so a second call would make the first one's answer look stale.
QCoro::Task<std::variant<json, BrowserChannel::Error>> BrowserChannel::call(std::string method, json params) {
    const int64_t id = ++sequence_;
    std::string text;
    // dump() throws on strings that are not valid UTF-8; that becomes an error value before
    // anything is sent.
    try {
        text = json{{"id", id}, {"method", method}, {"params", std::move(params)}}.dump();
    } catch (const json::exception& e) {
        co_return verdict(Verdict::transport, e.what());
    }
    // One deadline covers the handshake, the send and the answer together; it is not restarted by
    // arriving frames.
    const auto deadline = std::chrono::steady_clock::now() + watchdog;
    const auto expire = [this]() -> Error {
        // The watchdog's cancel leaves the socket unusable for later calls as well.
        dead_ = true;
        // Set before abort(), so that a disconnected signal it causes finds a reason and leaves it
        // alone.
        problem_ = "The DevTools request timed out.";
        socket_.abort();
        return verdict(Verdict::transport, problem_);
    };

    // Qt drops a frame sent before the handshake has finished, so the send waits for it.
    while (!dead_ && socket_.state() != QAbstractSocket::ConnectedState) {
        const bool inTime = co_await waitUntil(deadline);
        if (!inTime)
            co_return expire();
    }
    // The loop ends either connected or dead. A channel that was dead on entry gets here without
    // waiting and reports its stored reason.
    if (dead_)
        co_return verdict(Verdict::transport, problem_);

    const QByteArray payload = QByteArray::fromStdString(text);
    // The result is counted in UTF-8 bytes, hence the comparison with the payload, not the
    // QString: "é" is one QString unit but two bytes.
    if (socket_.sendTextMessage(QString::fromUtf8(payload)) != payload.size())
        co_return verdict(Verdict::transport, "The DevTools request could not be sent.");

    for (;;) {
        // The queue is emptied before dead_ is looked at, so an answer that arrived just before
        // the connection closed is still returned.
        while (!frames_.empty()) {
            Frame frame = std::move(frames_.front());
            // Removed before it is examined, so a malformed frame fails this call but is not met
            // again by the next.
            frames_.pop_front();
            if (!frame.text)
                co_return verdict(Verdict::cannotParseResponse, "A data frame arrived.");
            const auto value = JsonText::parse(std::string_view(frame.bytes.constData(), frame.bytes.size()));
            if (!value)
                co_return verdict(Verdict::transport, "A frame is not JSON.");
            if (!value->is_object())
                co_return verdict(Verdict::cannotParseResponse, "A frame is not a JSON object.");
            // Events carry no id; responses to other requests are stale.
            const auto found = value->find("id");
            if (found == value->end() || !found->is_number_integer())
                continue;
            // The JSON library parses non-negative integers as unsigned and negative ones as
            // signed, so each is compared in its own type. An id of 18446744073709551615 is thus
            // not mistaken for -1.
            if (found->is_number_unsigned() ? found->get<uint64_t>() != static_cast<uint64_t>(sequence_)
                                            : found->get<int64_t>() != sequence_)
                continue;
            const auto result = value->find("result");
            // A protocol error reply carries "error" in place of "result", so it ends here too.
            if (result == value->end() || !result->is_object())
                co_return verdict(Verdict::badServerResponse, "The response has no result.");
            co_return *result;
        }
        if (dead_)
            co_return verdict(Verdict::transport, problem_);
        const bool inTime = co_await waitUntil(deadline);
        if (!inTime)
            co_return expire();
    }
}

QCoro::Task<std::optional<BrowserChannel::Error>> BrowserChannel::verifyProcess(int32_t pid) {
    auto answer = co_await call("SystemInfo.getProcessInfo", json::object());
    if (auto* error = std::get_if<Error>(&answer))
        co_return *error;
    const json& result = std::get<json>(answer);
    const auto list = result.find("processInfo");
    // A missing or malformed list is not reported separately; it falls through to the refusal at
    // the end.
    if (list != result.end() && list->is_array()) {
        // Only the first browser entry counts.
        for (const json& entry : *list) {
            if (!entry.is_object())
                continue;
            const auto type = entry.find("type");
            if (type == entry.end() || !type->is_string() || type->get<std::string>() != "browser")
                continue;
            const auto id = entry.find("id");
            // A pid such as 4321 parses as unsigned and is matched by the second test; this one
            // handles signed values. A negative pid never equals an unsigned id.
            if (id != entry.end() && id->is_number_integer() && !id->is_number_unsigned() &&
                id->get<int64_t>() == pid)
                co_return std::nullopt;
            if (id != entry.end() && id->is_number_unsigned() && pid >= 0 &&
                id->get<uint64_t>() == static_cast<uint64_t>(pid))
                co_return std::nullopt;
            break;
        }
    }
    co_return verdict(Verdict::noPermissionsToReadFile, "The endpoint belongs to another process.");
}

QCoro::Task<std::optional<BrowserChannel::Error>> BrowserChannel::verify(int32_t pid) {
    // The process is checked first, so the targets of a browser that is not ours are never listed.
    const auto refused = co_await verifyProcess(pid);
    if (refused)
        co_return refused;
    auto answer = co_await call("Target.getTargets", json::object());
    if (auto* error = std::get_if<Error>(&answer))
        co_return *error;
    const json& result = std::get<json>(answer);
    const auto list = result.find("targetInfos");
    if (list == result.end() || !list->is_array())
        co_return verdict(Verdict::badServerResponse, "The target list is missing.");
    for (const json& entry : *list) {
        // Stricter than verifyProcess, which skips such entries: here one could hide a page, so
        // the whole list is refused. An empty list passes.
        if (!entry.is_object())
            co_return verdict(Verdict::badServerResponse, "The target list is malformed.");
        const auto type = entry.find("type");
        // A fresh browser of ours has no page yet; one that has is not the one we launched.
        if (type != entry.end() && type->is_string() && type->get<std::string>() == "page")
            co_return verdict(Verdict::badServerResponse, "The browser already has a page.");
    }
    co_return std::nullopt;
}

QCoro::Task<std::variant<std::string, BrowserChannel::Error>> BrowserChannel::create(BrowserStart start) {
    auto answer = co_await call("Target.createTarget", start.window());
    if (auto* error = std::get_if<Error>(&answer))
        co_return *error;
    const json& result = std::get<json>(answer);
    const auto id = result.find("targetId");
    // An empty id is refused as well, so a string result always names something.
    if (id == result.end() || !id->is_string() || id->get<std::string>().empty())
        co_return verdict(Verdict::badServerResponse, "No target id.");
    co_return id->get<std::string>();
}

QCoro::Task<> BrowserChannel::closeBrowser(int32_t pid) {
    // Named results: GCC 12 mishandles a co_await inside a condition.
    const auto refused = co_await verifyProcess(pid);
    if (refused)
        co_return;
    // The outcome is dropped because the browser may close the connection before it answers.
    const auto ignored = co_await call("Browser.close", json::object());
    (void)ignored;
}

// Later calls fail at once with this reason, unless an earlier one is stored. A call already
// waiting is not woken here but by the socket's disconnected signal or its own deadline.
void BrowserChannel::close() {
    dead_ = true;
    if (problem_.empty())
        problem_ = "The DevTools connection was closed.";
    socket_.close(QWebSocketProtocol::CloseCodeGoingAway);
}

} // namespace lumaro
