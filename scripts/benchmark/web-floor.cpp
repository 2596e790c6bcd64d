// The floor of a web preview's memory: a plain QWebEngineView program driven by lines on its standard
// input, each answered on its standard output once done:
//   show URL              a new view loads URL and shows ("shown" once loaded)
//   renew N URL_A URL_B   the view loads the two in turn, N loads, each begun after the one before began
//   close                 the view goes ("closed")
// It ends when its standard input does.
#include <QApplication>
#include <QWebEngineView>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

std::unique_ptr<QWebEngineView> view;

void answer(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

void run(const std::string& line) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "show") {
        std::string url;
        words >> url;
        view = std::make_unique<QWebEngineView>();
        QObject::connect(view.get(), &QWebEngineView::loadFinished, [] { answer("shown"); });
        view->resize(800, 600);
        view->load(QUrl(QString::fromStdString(url)));
        view->show();
    } else if (command == "renew" && view) {
        int count = 0;
        std::string urls[2];
        words >> count >> urls[0] >> urls[1];
        QObject::disconnect(view.get(), &QWebEngineView::loadFinished, nullptr, nullptr);
        for (int i = 0; i < count; ++i) {
            view->load(QUrl(QString::fromStdString(urls[i % 2])));
            QCoreApplication::processEvents();
        }
        answer("renewed");
    } else if (command == "close") {
        view.reset();
        answer("closed");
    }
}

} // namespace

int main(int argc, char** argv) {
    // As the app does: the engine's sandbox cannot run as root.
    if (geteuid() == 0)
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    std::thread([] {
        std::string line;
        while (std::getline(std::cin, line))
            QMetaObject::invokeMethod(
                qApp, [line] { run(line); }, Qt::QueuedConnection);
        QMetaObject::invokeMethod(
            qApp, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    }).detach();
    const int status = app.exec();
    view.reset();
    return status;
}
