// The connected screens, primary first, and a notification when they change.
#pragma once

#include "ScreenInfo.h"

#include <functional>
#include <vector>

namespace lumaro {

class DisplaySource {
public:
    virtual ~DisplaySource() = default;

    /// The screens in the platform's order, the primary screen first.
    virtual std::vector<ScreenInfo> screens() const = 0;

    /// Called on the main thread after the screen configuration changed; one callback, replaced by the next.
    virtual void onChange(std::function<void()> callback) = 0;

    /// A y-up global frame in the window system's top-left coordinates, where windows are placed: flipped at
    /// the top of the first screen's frame, then moved by where the first screen lies in the window system.
    virtual Rect windowFrame(const Rect& frame) const { return frame.flipped(top()); }
    /// The y-up global frame of a window at `window` in the window system's coordinates.
    virtual Rect globalFrame(const Rect& window) const { return window.flipped(top()); }

    /// A y-up global frame in desktop coordinates (top-left origin at the first screen's top-left), the
    /// ones window records and move targets use.
    Rect desktopFrame(const Rect& global) const { return global.flipped(top()); }
    /// The y-up global frame of a rectangle in desktop coordinates; the same flip maps both ways.
    Rect globalFromDesktop(const Rect& desktop) const { return desktop.flipped(top()); }

    /// The maximum y of the first screen's frame, where desktop coordinates are flipped; 0 without screens.
    double top() const {
        const auto list = screens();
        return list.empty() ? 0 : list.front().frame.maxY();
    }
};

} // namespace lumaro
