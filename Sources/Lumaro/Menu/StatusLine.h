// The status headline and detail of the menu, and the status button's title.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

namespace lumaro {

struct StatusLine {
    std::string headline;
    std::string detail;

    /// What the status depends on.
    struct State {
        /// The socket server is absent outside the displays, menu and overview self-checks.
        bool bridgeMissing = false;
        std::size_t agents = 0;
        /// An AI display is chosen.
        bool chosen = false;
        /// The chosen display resolves.
        bool resolves = false;
        bool busy = false;
        int countdown = 0;
        int row = 0;
        /// Headline and detail of the last finished placement self-test.
        std::optional<std::pair<std::string, std::string>> result;
    };

    /// The first matching row of the status table.
    static StatusLine of(const State& state, bool german);
    /// " 3" while counting down, " 5/8" while testing, else "" (the symbol alone).
    static std::string buttonTitle(bool busy, int countdown, int row);

    friend bool operator==(const StatusLine&, const StatusLine&) = default;
};

} // namespace lumaro
