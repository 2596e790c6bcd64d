// Turns Qt's focus-window changes into key-window reports that know a probe panel.
#include "SelfTest/QtKeyWindows.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

namespace lumaro {

namespace {

bool isProbe(QWindow* window) {
    if (!window)
        return false;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == window)
            // By class name: the panel lives in the web module, which this code does not link.
            return w->inherits("lumaro::ProbePanel");
    return false;
}

} // namespace

QtKeyWindows::~QtKeyWindows() {
    for (auto& [token, connection] : connections_)
        QObject::disconnect(connection);
}

int QtKeyWindows::subscribe(Handler handler) {
    const int token = next_++;
    connections_[token] = QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, qGuiApp,
                                           [handler = std::move(handler)](QWindow* window) {
                                               if (window)
                                                   handler(isProbe(window));
                                           });
    return token;
}

void QtKeyWindows::unsubscribe(int token) {
    const auto found = connections_.find(token);
    if (found == connections_.end())
        return;
    QObject::disconnect(found->second);
    connections_.erase(found);
}

} // namespace lumaro
