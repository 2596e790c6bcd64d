// Colours for every window: a theme token as a QColor, a colour faded or written for a style sheet.
#pragma once

#include "Theme/SrgbColor.h"

#include <QColor>
#include <QString>

namespace lumaro {

struct Colours {
    /// A theme token at eight bits a component, with its opacity.
    static QColor token(const SrgbColor& token);
    /// `colour` at `opacity` of its own opacity.
    static QColor faded(QColor colour, double opacity);
    /// A style-sheet colour value that keeps the opacity: "rgba(14,107,102,1.000)".
    static QString css(const QColor& colour);
    /// A style sheet that sets a widget's text colour.
    static QString textSheet(const QColor& colour);
};

} // namespace lumaro
