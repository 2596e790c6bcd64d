// Colour roles from the theme tokens and the palette.
#include "Overview/OverviewColours.h"

#include "Theme/TokensColors.h"

namespace lumaro {

namespace {

QColor token(const SrgbColor& c) {
    return QColor::fromRgbF(static_cast<float>(c.red), static_cast<float>(c.green),
                            static_cast<float>(c.blue), static_cast<float>(c.opacity));
}

} // namespace

OverviewColours OverviewColours::of(const QWidget& widget) {
    const QPalette& palette = widget.palette();
    OverviewColours colours;
    colours.dark = palette.color(QPalette::Window).lightness() < 128;
    if (colours.dark) {
        // The system mint of the dark appearance.
        colours.ai = QColor(0x66, 0xd4, 0xcf);
        colours.muted = faded(palette.color(QPalette::WindowText), 0.82);
        colours.panel = palette.color(QPalette::Base);
        colours.page = palette.color(QPalette::Window);
    } else {
        colours.ai = token(TokensColors::accent);
        colours.muted = token(TokensColors::inkMuted);
        colours.panel = token(TokensColors::surface);
        colours.page = token(TokensColors::ground);
    }
    return colours;
}

QColor OverviewColours::faded(QColor colour, double opacity) {
    colour.setAlphaF(static_cast<float>(colour.alphaF() * opacity));
    return colour;
}

QString OverviewColours::css(const QColor& colour) {
    return QString("rgba(%1,%2,%3,%4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(QString::number(colour.alphaF(), 'f', 3));
}

} // namespace lumaro
