// Painting an overview card: painted rather than styled, so the widgets inside keep the plain style.
#include "Overview/OverviewCard.h"

#include <QPainter>
#include <QPainterPath>

namespace lumaro {

void OverviewCard::setLook(const QColor& fill, const QColor& border, qreal borderWidth, qreal radius) {
    // An unchanged look returns before update(), so setting it again causes no repaint.
    if (fill_ == fill && border_ == border && borderWidth_ == borderWidth && radius_ == radius)
        return;
    fill_ = fill;
    border_ = border;
    borderWidth_ = borderWidth;
    radius_ = radius;
    update();
}

void OverviewCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the path, so half its width is kept free on each side: a border of 2
    // insets the box by 1 and its stroke covers 0 to 2, unclipped.
    const qreal inset = borderWidth_ / 2;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath shape;
    shape.addRoundedRect(box, radius_, radius_);
    painter.fillPath(shape, fill_);
    // A QPen of width 0 still draws a one-pixel line, so no border means no stroke.
    if (borderWidth_ > 0) {
        painter.setPen(QPen(border_, borderWidth_));
        painter.drawPath(shape);
    }
}

} // namespace lumaro
