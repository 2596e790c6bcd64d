// One screen as the platform reports it, frames in y-up global coordinates.
#pragma once

#include "Rect.h"

#include <optional>
#include <string>

namespace lumaro {

struct ScreenInfo {
    /// The screen's name as shown to the user (the output or monitor name).
    std::string name;
    /// Full frame, y up, against the first screen.
    Rect frame;
    /// The part windows may use (without panels and docks), y up.
    Rect visible;
    /// Upper-case UUID text; nothing when the system gives none.
    std::optional<std::string> uuid;
    bool builtin = false;
    bool mirrored = false;

    friend bool operator==(const ScreenInfo&, const ScreenInfo&) = default;
};

} // namespace lumaro
