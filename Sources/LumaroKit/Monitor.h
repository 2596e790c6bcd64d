// One connected display seen as a placement target, and the rules for panels on it.
#pragma once

#include "Rect.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace lumaro {

struct Monitor {
    /// The display's stable identifier (its UUID text); empty marks an unusable display.
    std::string id;
    /// The visible frame in y-up global coordinates.
    Rect visible;
    bool mirrored = false;

    /// A usable, unmirrored display with room for the smallest panel.
    bool canHoldPanel() const;
    /// The centred frame of one panel on this display, or nothing when it cannot take one.
    std::optional<Rect> panel() const;

    /// The one monitor that `id` denotes among `from`, when exactly one has it and it can take a panel.
    static std::optional<Monitor> resolve(const std::optional<std::string>& id,
                                          const std::vector<Monitor>& from);
    /// Where in `from` the monitor that `id` resolves to lies, by the same rule.
    static std::optional<std::size_t> find(const std::optional<std::string>& id,
                                           const std::vector<Monitor>& from);

    friend bool operator==(const Monitor&, const Monitor&) = default;
};

} // namespace lumaro
