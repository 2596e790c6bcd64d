// The DevTools-protocol client of one staged browser: one WebSocket, one request at a time, each answered
// by the response with its id.
#pragma once

#include "BrowserStart.h"

#include <QObject>
#include <QWebSocket>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <variant>

namespace lumaro {

/// Main thread only; one call outstanding at a time, and the channel outlives every call it runs.
class BrowserChannel : public QObject {
    Q_OBJECT

public:
    /// The channel's own verdicts; `transport` is everything passed through from below (the socket, JSON,
    /// the watchdog's cancel).
    enum class Verdict { badServerResponse, cannotParseResponse, noPermissionsToReadFile, transport };
    struct Error {
        Verdict verdict = Verdict::transport;
        std::string detail;
    };

    /// How long one call may take before its socket is cancelled.
    static constexpr std::chrono::milliseconds watchdog{4000};

    /// Starts connecting to `endpoint` (a "ws://127.0.0.1:" URL) at once, without a proxy or an Origin
    /// header. Never fails; a connection problem shows in the first call.
    explicit BrowserChannel(const std::string& endpoint, QObject* parent = nullptr);
    ~BrowserChannel() override;

    /// Proves that the endpoint is the browser process `pid` and that it has no page yet.
    QCoro::Task<std::optional<Error>> verify(int32_t pid);

    /// Opens the one window of `start`; returns its target id.
    QCoro::Task<std::variant<std::string, Error>> create(BrowserStart start);

    /// Asks the browser to quit, but only when the endpoint is the browser process `pid`; never fails.
    QCoro::Task<> closeBrowser(int32_t pid);

    /// Closes the connection ("going away"); the channel is not used again.
    void close();

Q_SIGNALS:
    /// A frame arrived or the socket's state changed.
    void changed();

private:
    struct Frame {
        bool text = true;
        QByteArray bytes;
    };

    QCoro::Task<std::variant<nlohmann::json, Error>> call(std::string method, nlohmann::json params);
    QCoro::Task<std::optional<Error>> verifyProcess(int32_t pid);
    /// Waits for the next change until `deadline`; false when the deadline has passed.
    QCoro::Task<bool> waitUntil(std::chrono::steady_clock::time_point deadline);

    QWebSocket socket_;
    int64_t sequence_ = 0;
    std::deque<Frame> frames_;
    bool dead_ = false;
    std::string problem_;
};

} // namespace lumaro
