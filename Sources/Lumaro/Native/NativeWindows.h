// The native agent operations' home: the new-window watcher and where native windows go.
#pragma once

#include "Inventory/DesktopServices.h"
#include "Inventory/WindowWatch.h"
#include "MainLoop.h"
#include "Rect.h"

#include <functional>
#include <optional>
#include <string>

namespace lumaro {

class NativeWindows {
public:
    /// `desktop` and `loop` must outlive this object.
    NativeWindows(DesktopServices& desktop, MainLoop& loop) : watch(desktop, loop) {}

    WindowWatch watch;
    /// The AI display's target area for native windows; nothing when there is none.
    std::function<std::optional<Rect>()> target = [] { return std::nullopt; };
    /// The identifier of the chosen AI display.
    std::function<std::optional<std::string>()> displayID = [] { return std::nullopt; };
};

} // namespace lumaro
