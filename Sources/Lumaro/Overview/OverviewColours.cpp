// Colour roles from the theme tokens and the palette.
#include "Overview/OverviewColours.h"

#include "Theme/TokensColors.h"
#include "Widgets/Colours.h"

namespace lumaro {

OverviewColours OverviewColours::of(const QWidget& widget) {
    const QPalette& palette = widget.palette();
    OverviewColours colours;
    colours.dark = palette.color(QPalette::Window).lightness() < 128;
    if (colours.dark) {
        // The system mint of the dark appearance.
        colours.ai = QColor(0x66, 0xd4, 0xcf);
        colours.muted = Colours::faded(palette.color(QPalette::WindowText), 0.82);
        colours.panel = palette.color(QPalette::Base);
        colours.page = palette.color(QPalette::Window);
    } else {
        colours.ai = Colours::token(TokensColors::accent);
        colours.muted = Colours::token(TokensColors::inkMuted);
        colours.panel = Colours::token(TokensColors::surface);
        colours.page = Colours::token(TokensColors::ground);
    }
    return colours;
}

} // namespace lumaro
