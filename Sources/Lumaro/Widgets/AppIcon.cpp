// The icon: a display on the brand accent with a spark on its screen, drawn as vectors so each size is sharp.
#include "Widgets/AppIcon.h"

#include "Theme/TokensColors.h"
#include "Widgets/Colours.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace lumaro {

QImage AppIcon::image(int edge) {
    QImage out(edge, edge, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 256-point square.
    p.scale(edge / 256.0, edge / 256.0);
    p.setPen(Qt::NoPen);

    const QColor accent = Colours::token(TokensColors::accent);
    QLinearGradient ground(0, 8, 0, 248);
    ground.setColorAt(0, accent.lighter(125));
    ground.setColorAt(1, accent.darker(140));
    p.setBrush(ground);
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 56, 56);

    // The display: a white case, a dark screen, neck and foot.
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(38, 56, 180, 124), 18, 18);
    p.drawRect(QRectF(115, 178, 26, 22));
    p.drawRoundedRect(QRectF(82, 196, 92, 16), 8, 8);
    p.setBrush(accent.darker(190));
    p.drawRoundedRect(QRectF(52, 70, 152, 96), 8, 8);

    // The agent's spark on the screen: a four-pointed star.
    QPainterPath star;
    const QPointF centre(128, 118);
    for (int i = 0; i < 8; ++i) {
        const double angle = M_PI / 4 * i - M_PI / 2;
        const double radius = i % 2 == 0 ? 36 : 9;
        const QPointF point(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
        if (i == 0)
            star.moveTo(point);
        else
            star.lineTo(point);
    }
    star.closeSubpath();
    p.setBrush(QColor(0x6F, 0xE3, 0xCF));
    p.drawPath(star);
    p.end();
    return out;
}

QIcon AppIcon::icon() {
    QIcon icon;
    for (int edge : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(image(edge)));
    return icon;
}

} // namespace lumaro
