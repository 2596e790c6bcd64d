// Painting the setup views' symbols.
#include "Setup/SetupSymbol.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace lumaro {

namespace {

// Draws each symbol as vector strokes into a transparent pixmap, with the main proportions taken
// from the requested size. pixmap() prepares the painter, the pen and an inset box, then draws the
// chosen shape itself or hands it to one of the helpers here, which rely on that pen being set
// already. icon() calls pixmap() once for each pixel ratio and gathers the results, so a shape
// looks the same in both.
void gear(QPainter& painter, QPointF c, double r) {
    for (int i = 0; i < 8; ++i) {
        // Eight teeth, 45 degrees apart, each running from 0.62 of the radius out to the full
        // radius.
        const double a = i * std::numbers::pi / 4;
        painter.drawLine(c + QPointF(std::cos(a), std::sin(a)) * r * 0.62,
                         c + QPointF(std::cos(a), std::sin(a)) * r);
    }
    // This ring passes through the inner ends of the teeth and so joins them; the smaller one is
    // the hub.
    painter.drawEllipse(c, r * 0.62, r * 0.62);
    painter.drawEllipse(c, r * 0.25, r * 0.25);
}

void folder(QPainter& painter, const QRectF& box) {
    QPainterPath path;
    const double top = box.top() + box.height() * 0.15;
    path.moveTo(box.left(), box.bottom() - box.height() * 0.1);
    path.lineTo(box.left(), top);
    // The tab fills the left 38 percent, then slopes down to the body's top edge. In a box 20 high
    // starting at 0, the tab is at 3, the body's edge at 5.8 and the bottom at 18.
    path.lineTo(box.left() + box.width() * 0.38, top);
    path.lineTo(box.left() + box.width() * 0.48, top + box.height() * 0.14);
    path.lineTo(box.right(), top + box.height() * 0.14);
    path.lineTo(box.right(), box.bottom() - box.height() * 0.1);
    path.closeSubpath();
    painter.drawPath(path);
}

void docOnDoc(QPainter& painter, const QRectF& box, double w) {
    // Both sheets are squares of 68 percent of the box's width in opposite corners, so they
    // overlap by 36 percent. The height is taken from the width too, which suits the square box
    // that pixmap() passes.
    const double s = box.width() * 0.68;
    // The back sheet shows only where the front one leaves it uncovered.
    const QRectF front(box.left(), box.bottom() - s, s, s);
    QPainterPath back;
    back.addRoundedRect(QRectF(box.right() - s, box.top(), s, s), 2, 2);
    QPainterPath cover;
    // The cut lies one pen width outside the front sheet. Its edge is stroked as well, so the two
    // strokes, each reaching half a width towards the other, meet without overlapping.
    cover.addRect(front.adjusted(-w, -w, w, w));
    painter.drawPath(back.subtracted(cover));
    painter.drawRoundedRect(front, 2, 2);
}

void laptopAndPhone(QPainter& painter, const QRectF& box, double w) {
    const QRectF lid(box.left() + box.width() * 0.05, box.top() + box.height() * 0.2, box.width() * 0.6,
                     box.height() * 0.45);
    painter.drawRoundedRect(lid, 1.5, 1.5);
    painter.drawLine(QPointF(box.left(), lid.bottom() + w), QPointF(lid.right() + w, lid.bottom() + w));
    painter.drawRoundedRect(QRectF(box.right() - box.width() * 0.25, box.top() + box.height() * 0.3,
                                   box.width() * 0.25, box.height() * 0.55),
                            1.5, 1.5);
}

} // namespace

QPixmap SetupSymbol::pixmap(Shape shape, int size, const QColor& colour, qreal ratio) {
    // The pixmap is measured in pixels but drawn on in points: size 24 at ratio 2 gives 48 pixels,
    // and the shapes still use 0 to 24. The ratio has to be set before the painter opens.
    QPixmap image(QSize(size, size) * ratio);
    image.setDevicePixelRatio(ratio);
    // A new pixmap's content is undefined until it is filled.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // A twelfth of the size, so 2 at size 24; below about 17 points the floor of 1.4 keeps the
    // lines visible.
    const double w = std::max(1.4, size / 12.0);
    QPen pen(colour, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    // A stroke reaches half its width beyond its path, so the inset keeps it off the pixmap's
    // edge. At size 24 the box runs from 2 to 22 and r is 10.
    const QRectF box = QRectF(0, 0, size, size).adjusted(w, w, -w, -w);
    const QPointF c = box.center();
    const double r = box.width() / 2;
    switch (shape) {
    case Shape::gearshape:
        gear(painter, c, r);
        break;
    case Shape::folder:
        folder(painter, box);
        break;
    case Shape::arrowClockwise: {
        const QRectF ring(c.x() - r * 0.8, c.y() - r * 0.8, r * 1.6, r * 1.6);
        // Angles are in sixteenths of a degree, counter-clockwise from three o'clock. The arc
        // starts at 100 degrees, just left of the top, and runs 300 degrees clockwise, leaving a
        // gap of 60 at the upper left.
        painter.drawArc(ring, 100 * 16, -300 * 16);
        const QPointF tip(c.x() + r * 0.05, c.y() - r * 0.8);
        painter.drawLine(tip, tip + QPointF(-r * 0.35, -r * 0.3));
        painter.drawLine(tip, tip + QPointF(-r * 0.35, r * 0.3));
        break;
    }
    case Shape::checkmarkCircleFill: {
        painter.setBrush(colour);
        painter.drawEllipse(c, r, r);
        // The tick is white whatever the colour, and has to come after the disc that it lies on.
        painter.setPen(QPen(Qt::white, w * 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF(
            {c + QPointF(-r * 0.45, 0), c + QPointF(-r * 0.1, r * 0.35), c + QPointF(r * 0.5, -r * 0.35)}));
        break;
    }
    case Shape::clock:
        painter.drawEllipse(c, r, r);
        painter.drawPolyline(QPolygonF({c + QPointF(0, -r * 0.6), c, c + QPointF(r * 0.45, r * 0.2)}));
        break;
    case Shape::docOnDoc:
        docOnDoc(painter, box, w);
        break;
    case Shape::checkmark:
        painter.drawPolyline(QPolygonF(
            {c + QPointF(-r * 0.7, 0), c + QPointF(-r * 0.2, r * 0.5), c + QPointF(r * 0.75, -r * 0.55)}));
        break;
    case Shape::infoCircle:
        painter.drawEllipse(c, r, r);
        painter.drawLine(c + QPointF(0, -r * 0.05), c + QPointF(0, r * 0.5));
        // The brush is set only after the ring, which would otherwise be filled solid.
        painter.setBrush(colour);
        painter.drawEllipse(c + QPointF(0, -r * 0.42), w * 0.6, w * 0.6);
        break;
    case Shape::laptopAndPhone:
        laptopAndPhone(painter, box, w);
        break;
    case Shape::phone: {
        const QRectF body(c.x() - r * 0.5, box.top(), r, box.height());
        painter.drawRoundedRect(body, r * 0.2, r * 0.2);
        painter.drawLine(QPointF(c.x() - r * 0.15, box.top() + w * 1.5),
                         QPointF(c.x() + r * 0.15, box.top() + w * 1.5));
        break;
    }
    case Shape::globe:
        painter.drawEllipse(c, r, r);
        painter.drawEllipse(c, r * 0.45, r);
        painter.drawLine(c - QPointF(r, 0), c + QPointF(r, 0));
        break;
    }
    return image;
}

QIcon SetupSymbol::icon(Shape shape, int size, const QColor& colour, int gap) {
    QIcon icon;
    std::vector<qreal> ratios = {1.0, 2.0};
    // A screen at 1.5 adds a third pixmap; one at 1 or 2 adds none, as that ratio is already
    // listed.
    if (qGuiApp && std::find(ratios.begin(), ratios.end(), qGuiApp->devicePixelRatio()) == ratios.end())
        ratios.push_back(qGuiApp->devicePixelRatio());
    for (const qreal ratio : ratios) {
        QPixmap spaced(QSize(size + gap, size) * ratio);
        spaced.setDevicePixelRatio(ratio);
        spaced.fill(Qt::transparent);
        QPainter painter(&spaced);
        painter.drawPixmap(0, 0, pixmap(shape, size, colour, ratio));
        // The painter has to let go of the pixmap before the icon takes it.
        painter.end();
        icon.addPixmap(spaced);
    }
    return icon;
}

} // namespace lumaro
