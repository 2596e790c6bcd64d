// The overview's display list: connected displays named, checked for use and sorted as they are arranged.
#pragma once

#include "DeskScreen.h"
#include "Monitor.h"
#include "Rect.h"

#include <string>
#include <vector>

namespace lumaro {

struct ScreenArrangement {
    /// One connected display as the screen list gives it.
    struct Entry {
        Monitor monitor;
        /// The full frame, y up.
        Rect frame;
        std::string label;
        bool builtin = false;
    };

    /// One record per entry, frames flipped against `top` (the maximum y of the first screen), sorted left
    /// to right, then top to bottom; entries of equal origin keep their order. A display that does not
    /// resolve uniquely or cannot hold a panel gets "unavailable-" and its position in `entries`.
    static std::vector<DeskScreen> arrange(const std::vector<Entry>& entries, double top);
};

} // namespace lumaro
