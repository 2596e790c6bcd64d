// Painting the preview header's symbols.
#include "PreviewSymbol.h"

#include <QPainter>
#include <QPainterPath>

namespace lumaro {

// Paints one of two symbols in the widget's foreground colour: a pair of overlapping windows, or
// an eye-like outline with a filled centre. The shape also sets the proportions in sizeHint().
PreviewSymbol::PreviewSymbol(Shape shape, int size, QWidget* parent)
    : QWidget(parent), shape_(shape), size_(size) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize PreviewSymbol::sizeHint() const {
    // Whole-number arithmetic: size 16 gives 20 by 16 for the window and 24 by 16 otherwise.
    return shape_ == Shape::window ? QSize(size_ * 5 / 4, size_) : QSize(size_ * 3 / 2, size_);
}

void PreviewSymbol::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = palette().color(foregroundRole());
    // The 1.5 minimum applies below size 18; size 24 gives 2.
    QPen pen(colour, std::max(1.5, size_ / 12.0));
    painter.setPen(pen);
    const QRectF box = QRectF(rect()).adjusted(pen.widthF(), pen.widthF(), -pen.widthF(), -pen.widthF());
    if (shape_ == Shape::window) {
        const double w = box.width() * 0.75;
        const double h = box.height() * 0.7;
        const QRectF back(box.right() - w, box.top(), w, h);
        const QRectF front(box.left(), box.bottom() - h, w, h);
        painter.drawRoundedRect(back, 2, 2);
        painter.setBrush(colour);
        // Filled and drawn last, so it covers the back window's corner.
        painter.drawRoundedRect(front, 2, 2);
    } else {
        QPainterPath outline;
        outline.moveTo(box.left(), box.center().y());
        // A quadratic curve goes only halfway to its control point: in a box 10 high the control
        // lies at -3.5, yet the curve peaks at 0.75, inside the box.
        outline.quadTo(box.center().x(), box.top() - box.height() * 0.35, box.right(), box.center().y());
        outline.quadTo(box.center().x(), box.bottom() + box.height() * 0.35, box.left(), box.center().y());
        painter.drawPath(outline);
        painter.setBrush(colour);
        const double r = box.height() * 0.22;
        painter.drawEllipse(box.center(), r, r);
    }
}

} // namespace lumaro
