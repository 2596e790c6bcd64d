// A tiny HTTP server of the test's own on 127.0.0.1: canned answers by path, and a record of requests.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

#include <map>
#include <stdexcept>

namespace lumaro::test {

// Listens on a local port and answers each request from a table of canned answers keyed by path. A
// new connection gets a read handler, which gathers bytes per socket until the header block is
// complete, records the target, then looks up the answer. Everything runs in Qt signal handlers,
// so requests are served only while the event loop runs. The table is read when a request arrives,
// so answers must be set before the page asks.
class LocalHttpServer {
public:
    struct Answer {
        /// 0: never answer, keep the connection open.
        int status = 200;
        QByteArray headers; // extra header lines, each ending in \r\n
        QByteArray body;
    };

    LocalHttpServer() {
        // Port 0 lets the system pick a free port, which port() and origin() then report.
        if (!server_.listen(QHostAddress::LocalHost, 0))
            throw std::runtime_error("cannot listen on 127.0.0.1");
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] { accept(); });
    }

    int port() const { return server_.serverPort(); }
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

    /// Answers GET `path` (without query) with `answer`; unknown paths get an empty page.
    void on(const QString& path, Answer answer) { answers_[path] = std::move(answer); }
    void page(const QString& path, const QByteArray& html) {
        on(path, {200, "Content-Type: text/html; charset=utf-8\r\n", html});
    }

    /// The request paths received so far, queries included, in order.
    const QStringList& requests() const { return requests_; }
    bool received(const QString& path) const {
        for (const QString& request : requests_)
            if (request == path || request.startsWith(path + "?"))
                return true;
        return false;
    }

private:
    void accept() {
        // One signal may stand for several waiting connections, so the queue is drained.
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
        }
    }

    void read(QTcpSocket* socket) {
        QByteArray& buffer = pending_[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        // A request may arrive in pieces; the buffer keeps them until the blank line comes.
        if (end < 0)
            return;
        const QList<QByteArray> words = buffer.left(buffer.indexOf("\r\n")).split(' ');
        // Ends the life of `buffer`, so the words are split off before this.
        pending_.erase(socket);
        const QString target = words.size() > 1 ? QString::fromUtf8(words[1]) : QString();
        requests_.append(target);
        // The record keeps "/a?x=1" while the lookup uses "/a".
        const QString path = target.section('?', 0, 0);
        const auto it = answers_.find(path);
        const Answer answer =
            it != answers_.end() ? it->second : Answer{200, "Content-Type: text/html\r\n", ""};
        // The request is already recorded, so received() is true even for a path that stays
        // unanswered.
        if (answer.status == 0)
            return;
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\n" + answer.headers +
                           "Content-Length: " + QByteArray::number(answer.body.size()) +
                           "\r\nConnection: close\r\nCache-Control: no-store\r\n\r\n" + answer.body;
        socket->write(reply);
        // Closes only after the pending reply bytes are written.
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    std::map<QString, Answer> answers_;
    std::map<QTcpSocket*, QByteArray> pending_;
    QStringList requests_;
};

} // namespace lumaro::test
