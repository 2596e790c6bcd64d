// A new top-level window: its frame, and its first place in the middle of the primary screen's free area.
#pragma once

#include <QString>
#include <Qt>

class QWidget;

namespace lumaro {

struct NewWindow {
    /// A top-level window named `name` with `title`, a close button and `buttons`; its layout holds one
    /// content view edge to edge.
    static QWidget* framed(const char* name, const QString& title, Qt::WindowFlags buttons);
    /// Moves `window`, already at its first size, so that its centre is the centre of the primary screen's
    /// area without panels. Without a screen it stays where it is.
    static void centre(QWidget& window);
};

} // namespace lumaro
