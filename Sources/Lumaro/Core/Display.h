// A connected screen with its placement monitor, full frame and menu row.
#pragma once

#include "Core/TargetChoice.h"
#include "DisplaySource.h"
#include "Monitor.h"
#include "Rect.h"

#include <vector>

namespace lumaro {

struct Display {
    Monitor model;
    /// The full frame in y-up global coordinates.
    Rect frame;
    TargetChoice choice;

    /// The displays in the order of the platform's screen list.
    static std::vector<Display> connected(const DisplaySource& source);

    friend bool operator==(const Display&, const Display&) = default;
};

} // namespace lumaro
