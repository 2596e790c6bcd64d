// A DevTools endpoint on loopback that answers like a browser, or as a test scripts it, and records frames.
#pragma once

#include <QHostAddress>
#include <QWebSocket>
#include <QWebSocketServer>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lumaro::test {

// Listens on a loopback port from construction on, keeps the sockets it accepts, and hands each
// text message to the frame log and then to a replaceable answer function. The default answer
// builds its reply from the public fields and echoes the request's id, so a test steers it by
// changing those fields or by swapping the function before the client asks. Everything happens in
// Qt signal handlers, so connections and replies need a running event loop.
class FakeDevTools {
public:
    using json = nlohmann::json;
    /// Answers one request on `socket`; the default answers every method as a fresh browser does.
    using Answer = std::function<void(QWebSocket& socket, const json& request)>;

    /// The browser process id that "SystemInfo.getProcessInfo" reports.
    int32_t pid = 4242;
    /// What "Target.getTargets" lists.
    json targets = json::array();
    /// What "Target.createTarget" returns.
    std::string targetId = "TARGET-1";
    /// Called with the params of "Target.createTarget" and at "Browser.close".
    std::function<void(const json&)> onCreate = [](const json&) {};
    std::function<void()> onClose = [] {};
    // Capturing this stays valid because the QWebSocketServer member makes the object neither
    // copyable nor movable.
    Answer answer = [this](QWebSocket& socket, const json& request) { answerAsBrowser(socket, request); };

    FakeDevTools() : server_("fake-devtools", QWebSocketServer::NonSecureMode) {
        // Port 0 lets the system pick a free port, so several fakes can run side by side; port()
        // tells which one it was.
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QWebSocketServer::newConnection, [this] {
            // Several connections may be pending by the time the signal is handled, so the queue
            // is drained until it returns null.
            while (QWebSocket* socket = server_.nextPendingConnection()) {
                sockets_.emplace_back(socket);
                QObject::connect(socket, &QWebSocket::textMessageReceived,
                                 [this, socket](const QString& text) {
                                     // Logged before parsing and answering, so a scripted answer
                                     // already finds its own request at the end of frames.
                                     frames.push_back(text.toStdString());
                                     const json request = json::parse(text.toStdString(), nullptr, false);
                                     answer(*socket, request);
                                 });
                QObject::connect(socket, &QWebSocket::disconnected, [this] { ++disconnects; });
            }
        });
    }

    uint16_t port() const { return server_.serverPort(); }
    std::string endpoint() const {
        return "ws://127.0.0.1:" + std::to_string(port()) +
               "/devtools/browser/6a1f3c2e-0d4b-4b8e-9f7a-1c2d3e4f5a6b";
    }
    /// The text of a DevToolsActivePort file naming this endpoint.
    std::string portFile() const {
        return std::to_string(port()) + "\n/devtools/browser/6a1f3c2e-0d4b-4b8e-9f7a-1c2d3e4f5a6b\n";
    }

    static void send(QWebSocket& socket, const json& value) {
        socket.sendTextMessage(QString::fromStdString(value.dump()));
    }

    void answerAsBrowser(QWebSocket& socket, const json& request) {
        const json id = request.value("id", json());
        const std::string method = request.value("method", "");
        json result = json::object();
        if (method == "SystemInfo.getProcessInfo") {
            // The renderer entry has the next id, 4243 by default, so a client has to choose by
            // type to end up with 4242.
            result["processInfo"] = json::array({{{"type", "browser"}, {"id", pid}, {"cpuTime", 0}},
                                                 {{"type", "renderer"}, {"id", pid + 1}, {"cpuTime", 0}}});
        } else if (method == "Target.getTargets") {
            result["targetInfos"] = targets;
        } else if (method == "Target.createTarget") {
            // Runs before targetId is read, so the callback can still set the id that this very
            // reply returns.
            onCreate(request.value("params", json::object()));
            result["targetId"] = targetId;
        } else if (method == "Browser.close") {
            // The reply is queued before onClose runs, so a callback that ends the fake browser's
            // life does not get ahead of it.
            send(socket, {{"id", id}, {"result", result}});
            onClose();
            return;
        } else {
            // -32601 is the JSON-RPC code for a method that was not found.
            send(socket, {{"id", id}, {"error", {{"code", -32601}, {"message", "no such method"}}}});
            return;
        }
        send(socket, {{"id", id}, {"result", result}});
    }

    std::vector<std::string> frames;
    int disconnects = 0;

private:
    QWebSocketServer server_;
    // Owns the sockets, which Qt also made children of server_. Being declared after server_, they
    // are destroyed first and leave its child list, so none is deleted twice.
    std::vector<std::unique_ptr<QWebSocket>> sockets_;
};

} // namespace lumaro::test
