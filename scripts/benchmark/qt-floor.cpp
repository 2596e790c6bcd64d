// The floor of the app's idle memory: a plain Qt program showing a button and answering a Unix socket
// (each connection's first line echoed). Usage: qt-floor PATH; ends on SIGTERM or when its window closes.
#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPushButton>

#include <csignal>

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    QApplication app(argc, argv);
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
    QLocalServer server;
    QLocalServer::removeServer(argv[1]);
    if (!server.listen(argv[1]))
        return 1;
    QObject::connect(&server, &QLocalServer::newConnection, [&server] {
        QLocalSocket* peer = server.nextPendingConnection();
        QObject::connect(peer, &QLocalSocket::readyRead, peer, [peer] {
            if (peer->canReadLine()) {
                peer->write(peer->readLine());
                peer->disconnectFromServer();
            }
        });
        QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
    });
    QPushButton button("Floor");
    button.show();
    return app.exec();
}
