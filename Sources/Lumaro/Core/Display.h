// A connected screen with its placement monitor, full frame and menu row.
#pragma once

#include "Core/TargetChoice.h"
#include "DisplaySource.h"
#include "Monitor.h"
#include "Rect.h"

#include <optional>
#include <string>
#include <vector>

namespace lumaro {

struct Display {
    Monitor model;
    /// The full frame in y-up global coordinates.
    Rect frame;
    TargetChoice choice;

    /// The displays in the order of the platform's screen list.
    static std::vector<Display> connected(const DisplaySource& source);
    /// The one display that `id` denotes among `displays`, by the monitors' rule.
    static std::optional<Display> resolve(const std::optional<std::string>& id,
                                          const std::vector<Display>& displays);
    /// The monitors of `displays`, in their order.
    static std::vector<Monitor> models(const std::vector<Display>& displays);

    friend bool operator==(const Display&, const Display&) = default;
};

} // namespace lumaro
