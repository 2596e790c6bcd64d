// Colours for every window: a theme token as a QColor, a colour faded or written for a style sheet.
#include "Widgets/Colours.h"

namespace lumaro {

QColor Colours::token(const SrgbColor& token) {
    const auto [r, g, b] = token.eightBitRGB();
    return QColor(r, g, b, SrgbColor::eightBit(token.opacity));
}

QColor Colours::faded(QColor colour, double opacity) {
    colour.setAlphaF(static_cast<float>(colour.alphaF() * opacity));
    return colour;
}

QString Colours::css(const QColor& colour) {
    return QString("rgba(%1,%2,%3,%4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(QString::number(colour.alphaF(), 'f', 3));
}

QString Colours::textSheet(const QColor& colour) {
    return QString("color: %1;").arg(css(colour));
}

} // namespace lumaro
