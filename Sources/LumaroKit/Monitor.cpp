// Panel placement on one display and resolving a display identifier.
#include "Monitor.h"

#include <algorithm>
#include <cmath>

namespace lumaro {

// Decides whether a display has room for a panel, computes that panel's frame and looks up a
// display by identifier. The room check gates both the frame and the lookup, and resolve only
// copies the element that find points to, so the two lookups cannot disagree.
bool Monitor::canHoldPanel() const {
    return !id.empty() && !mirrored && visible.width >= 450 && visible.height >= 540;
}

std::optional<Rect> Monitor::panel() const {
    if (!canHoldPanel())
        return std::nullopt;
    // At the smallest accepted size, 450 by 540, the panel is 426 by 516; from 544 by 612 upwards
    // the caps hold it at 520 by 588.
    const double width = std::min(visible.width - 24, 520.0);
    const double height = std::min(visible.height - 24, 588.0);
    return Rect{std::floor(visible.midX() - width / 2), std::floor(visible.midY() - height / 2), width,
                height};
}

std::optional<Monitor> Monitor::resolve(const std::optional<std::string>& id,
                                        const std::vector<Monitor>& from) {
    const auto index = find(id, from);
    return index ? std::optional<Monitor>(from[*index]) : std::nullopt;
}

std::optional<std::size_t> Monitor::find(const std::optional<std::string>& id,
                                         const std::vector<Monitor>& from) {
    if (!id)
        return std::nullopt;
    std::optional<std::size_t> match;
    for (std::size_t i = 0; i < from.size(); ++i) {
        if (from[i].id != *id)
            continue;
        // Two displays reporting one identifier cannot be told apart, so neither is chosen.
        if (match)
            return std::nullopt;
        match = i;
    }
    // Tested after the scan, so even an unusable display sharing the identifier makes it
    // ambiguous.
    if (!match || !from[*match].canHoldPanel())
        return std::nullopt;
    return match;
}

} // namespace lumaro
