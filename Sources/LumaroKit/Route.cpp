// Whether the placement that owns the AI display may go on, and ending it.
#include "Route.h"

namespace lumaro {

bool Route::valid(const Ticket& ticket, const std::vector<Monitor>& screens) const {
    if (!current || *current != ticket)
        return false;
    // Any change of the display record (moved, resized, mirrored, duplicated, gone) ends the placement.
    const auto now = Monitor::resolve(ticket.display.id, screens);
    return now && *now == ticket.display;
}

void Route::finish(const Ticket& ticket) {
    if (current && *current == ticket)
        current.reset();
}

} // namespace lumaro
