// One display of the desktop inventory, as the overview lists it.
#pragma once

#include "Rect.h"

#include <string>

namespace lumaro {

struct DeskScreen {
    /// The display's identifier when it is available, else "unavailable-" and its position among the
    /// connected displays.
    std::string id;
    /// The display's name as shown to the user.
    std::string label;
    /// Top-left-origin desktop coordinates.
    Rect frame;
    /// Exactly one connected display has this identifier and it can hold a preview panel.
    bool available = false;
    bool builtin = false;

    friend bool operator==(const DeskScreen&, const DeskScreen&) = default;
};

} // namespace lumaro
