// The colours of the setup views: the product's tokens in the light appearance, system colours in the dark.
#include "Setup/SetupPalette.h"

#include "Theme/TokensColors.h"
#include "Widgets/Colours.h"

#include <QPalette>
#include <QWidget>

namespace lumaro {

SetupPalette SetupPalette::of(const QWidget& widget) {
    const QPalette& system = widget.palette();
    SetupPalette p;
    p.dark = system.color(QPalette::Window).lightness() < 128;
    p.prominent = Colours::token(TokensColors::accent);
    p.failure = QColor(0xff, 0x3b, 0x30);
    if (p.dark) {
        p.page = system.color(QPalette::Window);
        p.card = system.color(QPalette::Base);
        p.muted = system.color(QPalette::WindowText);
        p.accent = QColor(0x63, 0xe6, 0xe2); // mint
    } else {
        p.page = Colours::token(TokensColors::ground);
        p.card = Colours::token(TokensColors::surface);
        p.muted = Colours::token(TokensColors::inkMuted);
        p.accent = p.prominent;
    }
    return p;
}

} // namespace lumaro
