// One window of the desktop inventory, and the join of the window-server and accessibility lists.
#pragma once

#include "Rect.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumaro {

struct DeskWindow {
    enum class State {
        /// The window server reports it on screen.
        visible,
        /// The accessibility interface reports it minimised.
        minimized,
        /// Its application is hidden.
        hidden,
        /// An accessibility window neither minimised nor of a hidden application.
        other,
        /// A window-server window not reported on screen.
        uncertain
    };

    /// Unique within one scan: "server-<pid>-<number>" or "ax-<pid>-<hash>-<index>".
    std::string id;
    std::int32_t pid = 0;
    /// The owning application's name.
    std::string app;
    std::string title;
    /// Top-left-origin desktop coordinates.
    Rect frame;
    State state = State::other;
    bool movable = false;

    /// Full equality: a move is refused when any field differs from the last scan's record.
    friend bool operator==(const DeskWindow&, const DeskWindow&) = default;

    /// One list from both sources: each server window (visible ones first) absorbs at most one
    /// accessibility window of its process with the same integral frame; unmatched accessibility windows
    /// follow in their order.
    static std::vector<DeskWindow> merge(std::vector<DeskWindow> server,
                                         std::vector<DeskWindow> accessibility);
};

} // namespace lumaro
