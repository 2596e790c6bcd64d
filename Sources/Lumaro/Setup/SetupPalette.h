// The colours of the setup views: the product's tokens in the light appearance, system colours in the dark.
#pragma once

#include <QColor>

class QWidget;

namespace lumaro {

struct SetupPalette {
    bool dark = false;
    QColor page;
    QColor card;
    /// Secondary text and icons.
    QColor muted;
    /// Plain buttons, titles, the allowed state and ticks.
    QColor accent;
    /// The tint of prominent buttons, the token accent in both appearances.
    QColor prominent;
    QColor failure;

    /// Dark when the widget's window colour is dark.
    static SetupPalette of(const QWidget& widget);
};

} // namespace lumaro
