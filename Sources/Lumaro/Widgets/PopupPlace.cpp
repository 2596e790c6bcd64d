// Placing a popup inside its anchor's screen.
#include "Widgets/PopupPlace.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace lumaro {

QPoint PopupPlace::above(const QRect& anchor, QSize size, const QRect& area, int gap) {
    int y = anchor.top() - gap - size.height();
    if (y < area.top())
        y = anchor.bottom() + 1 + gap;
    const int x = anchor.left() + (anchor.width() - size.width()) / 2;
    // A popup larger than the area keeps its top-left corner on it.
    return {std::clamp(x, area.left(), std::max(area.left(), area.right() + 1 - size.width())),
            std::clamp(y, area.top(), std::max(area.top(), area.bottom() + 1 - size.height()))};
}

QPoint PopupPlace::aboveOnScreen(const QRect& anchor, QSize size, int gap) {
    QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {anchor.center().x() - size.width() / 2, anchor.top() - gap - size.height()};
    return above(anchor, size, screen->availableGeometry(), gap);
}

} // namespace lumaro
