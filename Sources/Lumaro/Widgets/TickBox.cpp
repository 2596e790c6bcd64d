// Painting the check mark into a ticked box.
#include "Widgets/TickBox.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>

namespace lumaro {

TickBox::TickBox(QWidget* parent) : QCheckBox(parent) {}

QRect TickBox::indicator() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
}

void TickBox::paintEvent(QPaintEvent* event) {
    QCheckBox::paintEvent(event);
    if (!isChecked())
        return;
    // Style sheets that fill the ticked square draw no mark of their own.
    const QRectF box = indicator();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::white, std::max(1.5, box.width() / 9));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    QPainterPath tick;
    tick.moveTo(box.left() + box.width() * 0.25, box.top() + box.height() * 0.52);
    tick.lineTo(box.left() + box.width() * 0.43, box.top() + box.height() * 0.7);
    tick.lineTo(box.left() + box.width() * 0.76, box.top() + box.height() * 0.32);
    painter.drawPath(tick);
}

} // namespace lumaro
