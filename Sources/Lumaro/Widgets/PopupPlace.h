// Where a popup goes beside the button that opens it: centred on it, and always inside that button's screen.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace lumaro {

struct PopupPlace {
    PopupPlace() = delete;

    /// The top-left corner of a popup of `size` `gap` above `anchor` (below it when there is no room
    /// above), centred on it and moved into `area` where it would reach past an edge.
    static QPoint above(const QRect& anchor, QSize size, const QRect& area, int gap);
    /// The same within the free area of the screen that holds the anchor's centre (global coordinates).
    static QPoint aboveOnScreen(const QRect& anchor, QSize size, int gap);
};

} // namespace lumaro
