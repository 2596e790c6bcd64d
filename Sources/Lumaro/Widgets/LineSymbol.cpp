// Painting the line symbols.
#include "Widgets/LineSymbol.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace lumaro {

namespace {

/// A screen on a short stand; the screen's rectangle, for what is drawn on it.
QRectF display(QPainter& painter, const QRectF& box) {
    // The screen takes the top 72 percent and the stand the rest: in a box 20 high, 14.4 and 5.6.
    const QRectF screen(box.left(), box.top(), box.width(), box.height() * 0.72);
    painter.drawRoundedRect(screen, 2, 2);
    const double x = box.center().x();
    painter.drawLine(QPointF(x, screen.bottom()), QPointF(x, box.bottom()));
    painter.drawLine(QPointF(x - box.width() * 0.2, box.bottom()),
                     QPointF(x + box.width() * 0.2, box.bottom()));
    return screen;
}

} // namespace

// `size` is the symbol's height in points; sizeHint() derives the width from it, and the fixed
// policy keeps a layout from stretching the drawing.
LineSymbol::LineSymbol(Shape shape, int size, QWidget* parent) : QWidget(parent), shape_(shape), size_(size) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize LineSymbol::sizeHint() const {
    switch (shape_) {
    case Shape::window:
        // Multiplying before dividing matters in whole numbers: size 18 gives 22 here, while 5 / 4
        // on its own would be 1.
        return QSize(size_ * 5 / 4, size_);
    case Shape::eye:
    case Shape::laptop:
        return QSize(size_ * 3 / 2, size_);
    case Shape::display:
    case Shape::displayWarning:
        break;
    case Shape::magnifier:
    case Shape::clear:
    case Shape::reload:
    case Shape::check:
    case Shape::circle:
    case Shape::info:
    case Shape::moveOut:
    case Shape::appWindow:
    case Shape::closeCircle:
    case Shape::pauseCircle:
    case Shape::playCircle:
    case Shape::stop:
    case Shape::play:
        return QSize(size_, size_);
    case Shape::windowGroup:
        return QSize(size_ * 3 / 2, size_);
    case Shape::lock:
        return QSize(size_ * 3 / 4, size_);
    }
    // Reached by the two display shapes, which are 4 to 3: size 18 gives 24 by 18.
    return QSize(size_ * 4 / 3, size_);
}

void LineSymbol::paintEvent(QPaintEvent*) {
    QPainter target(this);
    if (isEnabled()) {
        paintShape(target);
        return;
    }
    // Faded while disabled, as a disabled label greys: the colour given is often one for every state. The
    // strokes go into a layer first, so that where they cross it is no darker.
    const qreal ratio = devicePixelRatioF();
    // The layer is sized in pixels and then told its ratio, so paintShape() can use the same point
    // coordinates as on the widget.
    QImage layer(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        // The inner block ends this painter before the layer is drawn onto the widget.
        QPainter painter(&layer);
        paintShape(painter);
    }
    target.setOpacity(0.35);
    target.drawImage(QPoint(), layer);
}

// Shapes pass through up to three steps: those handled here, then paintMark(), then
// paintControl(). The pen and brush are left changed, so the painter should not be used for more
// drawing without setting them again.
void LineSymbol::paintShape(QPainter& painter) const {
    painter.setRenderHint(QPainter::Antialiasing);
    // The colour comes from the palette, which is how icon() passes its own.
    const QColor colour = palette().color(foregroundRole());
    // A twelfth of the size, but at least 1.5, so sizes below 18 share one width.
    QPen pen(colour, std::max(1.5, size_ / 12.0));
    painter.setPen(pen);
    // Inset by a whole pen width, so that strokes along the box's edge are not clipped by the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(pen.widthF(), pen.widthF(), -pen.widthF(), -pen.widthF());
    if (shape_ == Shape::window) {
        const double w = box.width() * 0.75;
        const double h = box.height() * 0.7;
        const QRectF back(box.right() - w, box.top(), w, h);
        const QRectF front(box.left(), box.bottom() - h, w, h);
        painter.drawRoundedRect(back, 2, 2);
        // Filled only from here on: the back window stays an outline, and the solid front one
        // hides the part of it that lies behind.
        painter.setBrush(colour);
        painter.drawRoundedRect(front, 2, 2);
    } else if (shape_ == Shape::display) {
        display(painter, box);
    } else if (shape_ == Shape::laptop) {
        // A lid over a wider base.
        const QRectF lid(box.left() + box.width() * 0.12, box.top(), box.width() * 0.76, box.height() * 0.75);
        painter.drawRoundedRect(lid, 2, 2);
        painter.drawLine(QPointF(box.left(), box.bottom()), QPointF(box.right(), box.bottom()));
    } else if (shape_ == Shape::eye) {
        QPainterPath outline;
        outline.moveTo(box.left(), box.center().y());
        // The control point lies 35 percent above the box, but such a curve rises only halfway to
        // it. In a box 20 high starting at 0, the ends are at 10, the control point at -7 and the
        // lid's top at 1.5, still inside.
        outline.quadTo(box.center().x(), box.top() - box.height() * 0.35, box.right(), box.center().y());
        outline.quadTo(box.center().x(), box.bottom() + box.height() * 0.35, box.left(), box.center().y());
        painter.drawPath(outline);
        painter.setBrush(colour);
        const double r = box.height() * 0.22;
        painter.drawEllipse(box.center(), r, r);
    } else {
        paintMark(painter, box, colour);
    }
}

void LineSymbol::paintMark(QPainter& painter, const QRectF& box, const QColor& colour) const {
    const QPointF c = box.center();
    // Half the shorter side, so circles fit in a box that is not square.
    const double r = std::min(box.width(), box.height()) / 2;
    const double w = painter.pen().widthF();
    switch (shape_) {
    case Shape::magnifier: {
        const double lens = r * 0.62;
        // Placed so that the lens touches the box's left and top edges, which leaves the lower
        // right for the handle.
        const QPointF centre(box.left() + lens, box.top() + lens);
        painter.drawEllipse(centre, lens, lens);
        QPen thick = painter.pen();
        thick.setWidthF(w * 1.4);
        thick.setCapStyle(Qt::RoundCap);
        painter.setPen(thick);
        // A ring's diagonal point lies about 0.707 of its radius along each axis, so 0.72 starts
        // the handle on the ring's stroke and not inside the lens.
        painter.drawLine(centre + QPointF(lens * 0.72, lens * 0.72), box.bottomRight());
        break;
    }
    case Shape::clear:
    case Shape::check:
        paintBadge(painter, c, r, colour);
        break;
    case Shape::circle:
        painter.drawEllipse(c, r, r);
        break;
    case Shape::info: {
        painter.drawEllipse(c, r, r);
        painter.drawLine(c + QPointF(0, -r * 0.05), c + QPointF(0, r * 0.5));
        // The brush follows the ring, which would otherwise be filled and hide the letter.
        painter.setBrush(colour);
        painter.drawEllipse(c + QPointF(0, -r * 0.42), w * 0.6, w * 0.6);
        break;
    }
    case Shape::reload: {
        const QRectF ring(c.x() - r * 0.8, c.y() - r * 0.8, r * 1.6, r * 1.6);
        // Starts at twelve o'clock and runs 300 degrees clockwise to ten o'clock; the negative
        // span gives the direction, in sixteenths of a degree.
        painter.drawArc(ring, 90 * 16, -300 * 16);
        // The arrow head at the arc's start, pointing along it.
        const QPointF tip(c.x(), c.y() - r * 0.8);
        painter.setBrush(colour);
        QPolygonF head;
        head << tip + QPointF(r * 0.45, 0) << tip + QPointF(-r * 0.05, -r * 0.35)
             << tip + QPointF(-r * 0.05, r * 0.35);
        painter.drawPolygon(head);
        break;
    }
    case Shape::moveOut: {
        // Seventy percent of each side with 15 percent above, so it is centred in height, and the
        // right-hand 30 percent is free for the arrow leaving it.
        const QRectF square(box.left(), box.top() + box.height() * 0.15, box.width() * 0.7,
                            box.height() * 0.7);
        painter.drawRoundedRect(square, 2, 2);
        const double y = square.center().y();
        painter.drawLine(QPointF(square.center().x(), y), QPointF(box.right(), y));
        painter.drawLine(QPointF(box.right(), y), QPointF(box.right() - r * 0.4, y - r * 0.4));
        painter.drawLine(QPointF(box.right(), y), QPointF(box.right() - r * 0.4, y + r * 0.4));
        break;
    }
    case Shape::appWindow: {
        const QRectF frame(box.left(), box.top() + box.height() * 0.1, box.width(), box.height() * 0.8);
        painter.drawRoundedRect(frame, 2, 2);
        const double bar = frame.top() + frame.height() * 0.25;
        painter.drawLine(QPointF(frame.left(), bar), QPointF(frame.right(), bar));
        break;
    }
    case Shape::displayWarning: {
        const QRectF screen = display(painter, box);
        QPolygonF triangle;
        const QPointF t = screen.center();
        // The triangle reaches s above the centre and 0.8 s below, about 58 percent of the
        // screen's height, so it stays within the frame. No brush is set, so it is an outline.
        const double s = screen.height() * 0.32;
        triangle << t + QPointF(0, -s) << t + QPointF(s, s * 0.8) << t + QPointF(-s, s * 0.8);
        painter.drawPolygon(triangle);
        painter.drawLine(t + QPointF(0, -s * 0.35), t + QPointF(0, s * 0.25));
        break;
    }
    // Every shape without a case above goes on to paintControl().
    default:
        paintControl(painter, box, colour);
        break;
    }
}

void LineSymbol::paintControl(QPainter& painter, const QRectF& box, const QColor& colour) const {
    const QPointF c = box.center();
    const double r = std::min(box.width(), box.height()) / 2;
    const auto triangle = [&](double half) {
        QPolygonF t;
        // Twice `half` high, and reaching 0.8 of it to the left and 1.1 to the right: a half of 10
        // spans -8 to 11 around the centre.
        t << c + QPointF(-half * 0.8, -half) << c + QPointF(half * 1.1, 0) << c + QPointF(-half * 0.8, half);
        return t;
    };
    switch (shape_) {
    case Shape::windowGroup: {
        // Three frames and two gaps of a fifth of a frame make 3.4 widths, so the group fills the
        // box. A box 34 wide gives frames of 10 at 0, 12 and 24.
        const double w = box.width() / 3.4;
        for (int i = 0; i < 3; ++i)
            painter.drawRoundedRect(
                QRectF(box.left() + i * w * 1.2, box.top() + box.height() * 0.15, w, box.height() * 0.7), 1.5,
                1.5);
        break;
    }
    case Shape::closeCircle: {
        painter.drawEllipse(c, r, r);
        // The cross's ends lie about 0.54 r from the centre, clear of the ring.
        const double d = r * 0.38;
        painter.drawLine(c + QPointF(-d, -d), c + QPointF(d, d));
        painter.drawLine(c + QPointF(-d, d), c + QPointF(d, -d));
        break;
    }
    case Shape::pauseCircle:
        painter.drawEllipse(c, r, r);
        painter.drawLine(c + QPointF(-r * 0.25, -r * 0.4), c + QPointF(-r * 0.25, r * 0.4));
        painter.drawLine(c + QPointF(r * 0.25, -r * 0.4), c + QPointF(r * 0.25, r * 0.4));
        break;
    case Shape::playCircle:
        painter.drawEllipse(c, r, r);
        // Set after the ring, so that only the triangle is solid.
        painter.setBrush(colour);
        painter.drawPolygon(triangle(r * 0.4));
        break;
    case Shape::lock: {
        const QRectF body(box.left(), box.top() + box.height() * 0.45, box.width(), box.height() * 0.55);
        // Only the upper half of this ellipse is drawn. In a box 20 high it is 18 high, so the arc
        // ends at 9, exactly where the body begins.
        const QRectF shackle(box.left() + box.width() * 0.2, box.top(), box.width() * 0.6,
                             box.height() * 0.9);
        painter.drawArc(shackle, 0, 180 * 16);
        painter.drawLine(QPointF(shackle.left(), shackle.center().y()), QPointF(shackle.left(), body.top()));
        painter.drawLine(QPointF(shackle.right(), shackle.center().y()),
                         QPointF(shackle.right(), body.top()));
        // The shackle is drawn before the brush is set, and the body is solid.
        painter.setBrush(colour);
        painter.drawRoundedRect(body, 2, 2);
        break;
    }
    case Shape::stop:
        painter.setBrush(colour);
        painter.drawRoundedRect(QRectF(c - QPointF(r * 0.8, r * 0.8), QSizeF(r * 1.6, r * 1.6)), 2, 2);
        break;
    case Shape::play:
        painter.setBrush(colour);
        // At 0.85 r the point reaches 0.935 r to the right, just within the box.
        painter.drawPolygon(triangle(r * 0.85));
        break;
    default:
        break;
    }
}

// Paints a temporary symbol widget into one pixmap for each ratio, so an icon and a widget of the
// same shape share their drawing code.
QIcon LineSymbol::icon(Shape shape, int size, const QColor& colour, int gap) {
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        LineSymbol symbol(shape, size);
        // No layout sizes this widget, and paintShape() draws to its rectangle, so it has to be
        // given its size by hand.
        symbol.resize(symbol.sizeHint());
        QPalette palette = symbol.palette();
        // WindowText is the foreground role of a widget that sets no other, the one paintShape()
        // reads.
        palette.setColor(QPalette::WindowText, colour);
        symbol.setPalette(palette);
        // The gap only widens the pixmap to the right: a square symbol of 16 with a gap of 4
        // becomes 40 by 32 pixels at ratio 2.
        QPixmap pixmap((symbol.size() + QSize(gap, 0)) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        // Without the widget's background, so the button shows through.
        symbol.render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren);
        icon.addPixmap(pixmap);
    }
    return icon;
}

void LineSymbol::paintBadge(QPainter& painter, QPointF c, double r, const QColor& colour) const {
    QPainterPath mark;
    if (shape_ == Shape::clear) {
        const double d = r * 0.4;
        mark.moveTo(c + QPointF(-d, -d));
        mark.lineTo(c + QPointF(d, d));
        // A second moveTo starts a separate stroke, so the cross's two arms are not joined by a
        // line.
        mark.moveTo(c + QPointF(-d, d));
        mark.lineTo(c + QPointF(d, -d));
    } else {
        mark.moveTo(c + QPointF(-r * 0.45, 0));
        mark.lineTo(c + QPointF(-r * 0.1, r * 0.35));
        mark.lineTo(c + QPointF(r * 0.5, -r * 0.35));
    }
    // The mark is cut out of the disc, so whatever lies behind shows through it.
    const double w = painter.pen().widthF();
    QPainterPathStroker stroke;
    // The stroker turns the open lines into an area that can be subtracted; it is a little wider
    // than the pen, so the cut stays readable in a solid disc.
    stroke.setWidth(w * 1.3);
    stroke.setCapStyle(Qt::RoundCap);
    stroke.setJoinStyle(Qt::RoundJoin);
    QPainterPath disc;
    // Half a pen width larger than r, to match the outer edge of the stroked ring of
    // Shape::circle: with r 10 and w 2, both reach 11.
    disc.addEllipse(c, r + w / 2, r + w / 2);
    // Without this the pen would also stroke the edges of the cut and narrow the mark. The width
    // has to be read before the pen is replaced.
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(disc.subtracted(stroke.createStroke(mark)));
}

} // namespace lumaro
