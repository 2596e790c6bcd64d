// Lumaro's own icon, drawn at every size a window list, a taskbar or a view asks for.
#pragma once

#include <QIcon>
#include <QImage>

namespace lumaro {

struct AppIcon {
    AppIcon() = delete;

    /// The icon as a square image of `edge` pixels.
    static QImage image(int edge);
    /// Every size a desktop commonly asks for, from 16 to 256 pixels.
    static QIcon icon();
};

} // namespace lumaro
