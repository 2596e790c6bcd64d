// Painting the line symbols.
#include "Menu/LineSymbol.h"

#include <QPainter>
#include <QPainterPath>

namespace lumaro {

// Draws one of four shapes with QPainter, scaled to the widget's rectangle and coloured by its
// palette. The size given here sets the preferred size and the pen width, and the fixed policy
// makes layouts keep to sizeHint.
LineSymbol::LineSymbol(Shape shape, int size, QWidget* parent) : QWidget(parent), shape_(shape), size_(size) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Multiplies before dividing, as these are integers: a display of size 16 is 16 * 4 / 3 = 21 wide,
// where dividing first would give 20.
QSize LineSymbol::sizeHint() const {
    switch (shape_) {
    case Shape::window:
        return QSize(size_ * 5 / 4, size_);
    case Shape::eye:
    case Shape::laptop:
        return QSize(size_ * 3 / 2, size_);
    case Shape::display:
        break;
    }
    return QSize(size_ * 4 / 3, size_);
}

void LineSymbol::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = palette().color(foregroundRole());
    // Size 24 gives a pen of 2; sizes up to 18 stay at 1.5.
    QPen pen(colour, std::max(1.5, size_ / 12.0));
    painter.setPen(pen);
    // A stroke reaches half its width beyond its path, so the inset keeps it inside the widget.
    const QRectF box = QRectF(rect()).adjusted(pen.widthF(), pen.widthF(), -pen.widthF(), -pen.widthF());
    if (shape_ == Shape::window) {
        const double w = box.width() * 0.75;
        const double h = box.height() * 0.7;
        const QRectF back(box.right() - w, box.top(), w, h);
        const QRectF front(box.left(), box.bottom() - h, w, h);
        painter.drawRoundedRect(back, 2, 2);
        // The brush is set only now: the back window stays an outline and the filled front one
        // covers the overlap.
        painter.setBrush(colour);
        painter.drawRoundedRect(front, 2, 2);
    } else if (shape_ == Shape::display) {
        // A screen on a short stand.
        const QRectF screen(box.left(), box.top(), box.width(), box.height() * 0.72);
        painter.drawRoundedRect(screen, 2, 2);
        const double x = box.center().x();
        painter.drawLine(QPointF(x, screen.bottom()), QPointF(x, box.bottom()));
        painter.drawLine(QPointF(x - box.width() * 0.2, box.bottom()),
                         QPointF(x + box.width() * 0.2, box.bottom()));
    } else if (shape_ == Shape::laptop) {
        // A lid over a wider base.
        const QRectF lid(box.left() + box.width() * 0.12, box.top(), box.width() * 0.76, box.height() * 0.75);
        painter.drawRoundedRect(lid, 2, 2);
        painter.drawLine(QPointF(box.left(), box.bottom()), QPointF(box.right(), box.bottom()));
    } else {
        QPainterPath outline;
        outline.moveTo(box.left(), box.center().y());
        // A quadratic curve rises halfway to its control point. That point lies 0.85 of the height
        // above the centre, so the lid peaks at 0.425 and stays inside the box.
        outline.quadTo(box.center().x(), box.top() - box.height() * 0.35, box.right(), box.center().y());
        outline.quadTo(box.center().x(), box.bottom() + box.height() * 0.35, box.left(), box.center().y());
        painter.drawPath(outline);
        painter.setBrush(colour);
        const double r = box.height() * 0.22;
        painter.drawEllipse(box.center(), r, r);
    }
}

} // namespace lumaro
