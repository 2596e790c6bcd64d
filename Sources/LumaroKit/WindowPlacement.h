// Where another application's window goes in a target: never enlarged, centred, origin floored.
#pragma once

#include "Point.h"
#include "Rect.h"
#include "Size.h"

namespace lumaro {

struct WindowPlacement {
    Point origin;
    Size size;
    /// The size differs from the window's own, so it has to be written after the position.
    bool resizes = false;

    /// Each dimension the smaller of window and target; centred in the target with the origin floored.
    static WindowPlacement of(const Rect& frame, const Rect& target);

    /// The window counts as placed when the target grown by 1 point on every side holds its frame.
    static bool confirmed(const Rect& target, const Rect& frame) { return target.inset(-1).contains(frame); }

    friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

} // namespace lumaro
