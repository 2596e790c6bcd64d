// The window server's list of windows, front to back, desktop elements excluded.
#pragma once

#include "WindowInfo.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace lumaro {

class WindowServer {
public:
    virtual ~WindowServer() = default;

    /// Every window, on screen or not, frontmost first; nothing when the server gives no list.
    /// Callable from any thread; each call reads afresh.
    virtual std::optional<std::vector<WindowInfo>> windows() const = 0;

    /// The entry of one window; nothing when it does not exist or the server does not answer.
    virtual std::optional<WindowInfo> window(int64_t number) const = 0;

    /// Whether clicks on the window fall through to the windows behind it; nothing when the server cannot
    /// tell.
    virtual std::optional<bool> clickThrough(int64_t number) const {
        (void)number;
        return std::nullopt;
    }
};

} // namespace lumaro
