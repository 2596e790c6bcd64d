// The AI-display route: which placement owns the AI display right now.
#pragma once

#include "Monitor.h"
#include "Uuid.h"

#include <optional>
#include <vector>

namespace lumaro {

struct Route {
    struct Ticket {
        Uuid id;
        Monitor display;
        friend bool operator==(const Ticket&, const Ticket&) = default;
    };

    std::optional<Ticket> current;

    /// True while `ticket` is current and its display still resolves to exactly the same record.
    bool valid(const Ticket& ticket, const std::vector<Monitor>& screens) const;
    /// Ends `ticket` if it is the current one; a late finish of an older ticket changes nothing.
    void finish(const Ticket& ticket);
};

} // namespace lumaro
