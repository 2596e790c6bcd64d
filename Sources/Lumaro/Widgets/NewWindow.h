// A new top-level window's first place: the middle of the primary screen's free area.
#pragma once

class QWidget;

namespace lumaro {

struct NewWindow {
    /// Moves `window`, already at its first size, so that its centre is the centre of the primary screen's
    /// area without panels. Without a screen it stays where it is.
    static void centre(QWidget& window);
};

} // namespace lumaro
