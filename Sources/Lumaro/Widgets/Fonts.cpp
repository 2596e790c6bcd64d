// Fonts for every window: weights, sizes relative to the system font and sizes in layout points.
#include "Widgets/Fonts.h"

namespace lumaro {

QFont Fonts::scaled(QFont font, qreal scale) {
    if (scale != 1.0)
        font.setPointSizeF(font.pointSizeF() * scale);
    return font;
}

QFont Fonts::weighted(QFont font, QFont::Weight weight, qreal scale) {
    font.setWeight(weight);
    return scaled(font, scale);
}

QFont Fonts::points(QFont font, int points, QFont::Weight weight) {
    // A font given in pixels has no point size; its pixels stand for points then.
    const double base = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 0.75;
    font.setPointSizeF(points * base / bodyPoints);
    font.setWeight(weight);
    return font;
}

} // namespace lumaro
