// Fonts for every window: weights, sizes relative to the system font and sizes in layout points.
#pragma once

#include <QFont>

namespace lumaro {

struct Fonts {
    /// `font` with its point size times `scale`.
    static QFont scaled(QFont font, qreal scale);
    /// `font` at `weight`, its point size times `scale`.
    static QFont weighted(QFont font, QFont::Weight weight, qreal scale = 1.0);
    /// `font` at `weight` and `points` of the layout. The layout's points are device-independent pixels,
    /// so the size does not follow the screen's dots per inch.
    static QFont points(QFont font, int points, QFont::Weight weight = QFont::Normal);
};

} // namespace lumaro
