// Which windows count as new and how long they may still be routed to the AI display.
#pragma once

#include "WatchDestination.h"
#include "WindowKey.h"

#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace lumaro {

class NewWindows {
public:
    using Keys = std::unordered_set<WindowKey>;

    /// One poll. `all` is every listed window, `visible` the subset on screen, `now` monotonic seconds.
    /// Returns the windows to route now. Windows already listed when the destination is first given or
    /// changes its identifier or frame are never routed.
    Keys candidates(const Keys& all, const Keys& visible, const WatchDestination& destination, double now);

    /// The window has been dealt with; it stays known, so it is not routed again while listed.
    void finish(const WindowKey& key);

    /// A new window may be routed this long after it was first listed.
    static constexpr double lifetime = 12;
    /// Once handed out as visible, it may be routed for less than this much longer.
    static constexpr double visibleLifetime = 5;

private:
    struct Candidate {
        double expires = 0;
        std::optional<double> firstVisible;
    };

    std::optional<WatchDestination> previous_;
    Keys known_;
    std::unordered_map<WindowKey, Candidate> pending_;
};

} // namespace lumaro
