// Where routed new windows go: the AI display and the area inside it.
#pragma once

#include "Rect.h"

#include <string>

namespace lumaro {

struct WatchDestination {
    /// The AI display's identifier.
    std::string id;
    /// The display's full frame, top-left-origin desktop coordinates.
    Rect frame;
    /// The display's visible frame inset by 12 points, where routed windows are placed.
    Rect area;

    friend bool operator==(const WatchDestination&, const WatchDestination&) = default;
};

} // namespace lumaro
