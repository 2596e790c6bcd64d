// Builds the compact window list from the window server's entries.
#include "ServerWindow.h"

namespace lumaro {

// Nothing means the server gave no list; an empty vector means it gave no usable window. The
// server's order is kept.
std::optional<std::vector<ServerWindow>> ServerWindow::list(const WindowServer& server) {
    const auto entries = server.windows();
    if (!entries)
        return std::nullopt;
    std::vector<ServerWindow> result;
    result.reserve(entries->size());
    for (const WindowInfo& entry : *entries) {
        // Without both values there is no key to tell the window by.
        if (!entry.pid || !entry.number)
            continue;
        ServerWindow window;
        window.key = {*entry.pid, *entry.number};
        window.frame = entry.frame.value_or(Rect{});
        // Both limits are inclusive: 160 by 120 passes, 160 by 119 does not.
        window.normalSizeAndLayer =
            entry.layer == 0 && window.frame.width >= 160 && window.frame.height >= 120;
        // A window that reports no alpha counts as opaque.
        const bool opaqueEnough = !entry.alpha || *entry.alpha > 0;
        window.visible = window.normalSizeAndLayer && entry.onScreen == true && opaqueEnough;
        result.push_back(window);
    }
    return result;
}

// Another visible window with the same pid and exactly the same frame makes this false. Windows
// that are not visible are skipped, so one marked so in `in` is not unique either.
bool ServerWindow::unique(const std::vector<ServerWindow>& in) const {
    const ServerWindow* found = nullptr;
    for (const ServerWindow& other : in) {
        if (other.key.pid != key.pid || other.frame != frame || !other.visible)
            continue;
        if (found)
            return false;
        found = &other;
    }
    return found && found->key == key;
}

} // namespace lumaro
