// Fonts for every window: weights, sizes relative to the system font and sizes in layout points.
#pragma once

#include <QFont>

namespace lumaro {

struct Fonts {
    /// `font` with its point size times `scale`.
    static QFont scaled(QFont font, qreal scale);
    /// `font` at `weight`, its point size times `scale`.
    static QFont weighted(QFont font, QFont::Weight weight, qreal scale = 1.0);
    /// `font` at `weight` and a size of `points` against a body text of `bodyPoints`: it keeps that ratio to
    /// `font`'s own size, so titles stay above headlines whatever size the system font has.
    static QFont points(QFont font, int points, QFont::Weight weight = QFont::Normal);
    /// The system's fixed-pitch family at a size of `points` against a body text of `bodyPoints`, kept in
    /// that ratio to `font`'s size as `points` does: the fixed font's own size does not follow the system
    /// font.
    static QFont monospaced(const QFont& font, int points);
    /// A length `designed` against a body text of `bodyPoints`, in layout points for text in `font`: what
    /// stands beside text, such as a symbol, grows and shrinks with it.
    static int length(const QFont& font, double designed);
    /// The body size the designed point sizes are drawn against.
    static constexpr double bodyPoints = 13;
};

} // namespace lumaro
