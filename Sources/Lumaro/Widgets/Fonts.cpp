// Fonts for every window: weights, sizes relative to the system font and sizes in layout points.
#include "Widgets/Fonts.h"

#include <QFontDatabase>

#include <cmath>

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

namespace {

/// `font`'s size in points; a font given in pixels has no point size, its pixels stand for points then.
double pointsOf(const QFont& font) {
    return font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 0.75;
}

} // namespace

QFont Fonts::points(QFont font, int points, QFont::Weight weight) {
    font.setPointSizeF(points * pointsOf(font) / bodyPoints);
    font.setWeight(weight);
    return font;
}

QFont Fonts::monospaced(const QFont& font, int points) {
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(pointsOf(font));
    return Fonts::points(mono, points);
}

int Fonts::length(const QFont& font, double designed) {
    // Layout points are pixels at 96 dots an inch: a point of text is 4/3 of them, while the design's
    // body text of 13 points is 13 layout points high.
    return static_cast<int>(std::lround(designed * pointsOf(font) * 4 / 3 / bodyPoints));
}

} // namespace lumaro
