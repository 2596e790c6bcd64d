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
    font.setPixelSize(points);
    font.setWeight(weight);
    return font;
}

} // namespace lumaro
