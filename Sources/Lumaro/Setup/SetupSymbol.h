// Line drawings in place of the system symbols of the setup views, which Linux lacks.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace lumaro {

class SetupSymbol {
public:
    enum class Shape {
        gearshape,
        folder,
        arrowClockwise,
        checkmarkCircleFill,
        clock,
        docOnDoc,
        checkmark,
        infoCircle,
        laptopAndPhone,
        phone,
        globe
    };

    SetupSymbol() = delete;

    /// The shape drawn `size` points square in `colour`, sharp at the screen's pixel ratio.
    static QPixmap pixmap(Shape shape, int size, const QColor& colour, qreal ratio = 1);
    /// The shape as a button icon, sharp at one and two pixels a point and at the screen's, with `gap`
    /// clear points after it (the style's own gap before a label is a point or two).
    static QIcon icon(Shape shape, int size, const QColor& colour, int gap = 0);
};

} // namespace lumaro
