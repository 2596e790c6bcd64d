// The window server's list of windows, front to back, desktop elements excluded.
#pragma once

#include "WindowInfo.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace lumaro {

class WindowServer {
public:
    virtual ~WindowServer() = default;

    /// Every window, on screen or not, frontmost first; nothing when the server gives no list.
    /// Callable from any thread; each call reads afresh, but within a hold.
    virtual std::optional<std::vector<WindowInfo>> windows() const = 0;

    /// While the returned object lives, the calling thread's reads of this server, and of the accessibility
    /// and running apps that share its connection, may answer from one reading of the desktop: a scan
    /// then sees one moment of it at the cost of one reading. Nothing where every read asks afresh.
    virtual std::shared_ptr<void> hold() const { return nullptr; }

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
