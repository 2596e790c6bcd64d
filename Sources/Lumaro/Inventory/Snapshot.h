// The result of one window scan.
#pragma once

#include "DeskWindow.h"
#include "WindowAccess.h"

#include <vector>

namespace lumaro {

struct Snapshot {
    /// Both sources merged, with the final movable flags.
    std::vector<DeskWindow> windows;
    /// The accessibility scope in force during the scan.
    WindowAccess access;
    /// The window server gave no usable list, an application did not deliver its windows, or the scan
    /// was cancelled before it read every application.
    bool incomplete = false;

    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

} // namespace lumaro
