// The compact view of one window-server window: its key, its frame and whether it is really shown.
#pragma once

#include "Rect.h"
#include "WindowKey.h"
#include "WindowServer.h"

#include <optional>
#include <vector>

namespace lumaro {

struct ServerWindow {
    WindowKey key;
    /// Top-left desktop coordinates; the zero rectangle when the server gave no bounds.
    Rect frame;
    /// A normal window that is really shown; implies normalSizeAndLayer.
    bool visible = false;
    /// Layer 0 and at least 160 × 120 points.
    bool normalSizeAndLayer = false;

    /// The server's list in its order; nothing when the server gives no list.
    static std::optional<std::vector<ServerWindow>> list(const WindowServer& server);

    /// True when this is the only visible window of its process with exactly this frame in `in`.
    bool unique(const std::vector<ServerWindow>& in) const;

    friend bool operator==(const ServerWindow&, const ServerWindow&) = default;
};

} // namespace lumaro
