// Window flags and attributes of a panel that keeps the focus and the clicks where they are.
#pragma once

#include <QGuiApplication>
#include <QWidget>

namespace lumaro {

/// Makes `panel` a frameless tool window above the others that never becomes active and passes every
/// click to the window behind it. Call it before the panel is first shown. Inline: the web views' library,
/// loaded at run time, links nothing of Platform.
inline void clickThrough(QWidget& panel) {
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                            Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput;
    // Without the bypass the window manager frames the panel, and its frame catches the clicks.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        flags |= Qt::X11BypassWindowManagerHint;
    panel.setWindowFlags(flags);
    panel.setAttribute(Qt::WA_ShowWithoutActivating);
    panel.setAttribute(Qt::WA_TransparentForMouseEvents);
    panel.setAttribute(Qt::WA_DeleteOnClose, false);
    panel.setFocusPolicy(Qt::NoFocus);
}

} // namespace lumaro
