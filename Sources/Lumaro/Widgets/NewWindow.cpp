// A new top-level window's first place: the middle of the primary screen's free area.
#include "Widgets/NewWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace lumaro {

void NewWindow::centre(QWidget& window) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame(QPoint(), window.size());
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}

} // namespace lumaro
