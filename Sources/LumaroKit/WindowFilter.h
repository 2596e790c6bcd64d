// Which windows the desktop inventory lists, and when a listed window is identified beyond doubt.
#pragma once

#include "DeskWindow.h"
#include "Rect.h"

#include <optional>
#include <vector>

namespace lumaro {

struct WindowFilter {
    /// Smaller windows are tool tips, badges and the like, never the window a user means.
    static constexpr double minimumWidth = 60;
    static constexpr double minimumHeight = 40;

    /// A window-server entry of a running app counts when it lies in the normal layer, is at least
    /// 60 × 40 points, is not fully transparent, and is on screen unless its app is a regular one.
    static bool listed(int layer, const Rect& bounds, std::optional<double> alpha, bool onScreen,
                       bool regular);

    /// The accessibility window that identifies `window` (a merged, visible record) beyond doubt: the
    /// only one of its process with exactly its frame, itself in no other state, while exactly one
    /// visible window-server window of that process has that frame. Nothing otherwise.
    static const DeskWindow* identified(const DeskWindow& window, const std::vector<DeskWindow>& server,
                                        const std::vector<DeskWindow>& accessibility);
};

} // namespace lumaro
