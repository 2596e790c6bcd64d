// One display choice as the menus and the setup picker show it.
#pragma once

#include <string>

namespace lumaro {

struct TargetChoice {
    /// The display identifier (the monitor's id), or a placeholder such as "invalid-0" for an unusable row.
    std::string id;
    std::string label;
    /// The size text ("1512 × 982") or the unavailable text.
    std::string detail;
    bool builtin = false;
    /// The display can take a preview panel.
    bool available = false;

    friend bool operator==(const TargetChoice&, const TargetChoice&) = default;
};

} // namespace lumaro
