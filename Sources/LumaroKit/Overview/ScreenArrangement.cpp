// Building and sorting the overview's display records.
#include "Overview/ScreenArrangement.h"

#include <algorithm>

namespace lumaro {

// Turns the connected displays into sorted records for the overview. Every identifier is resolved
// against the full list of monitors, so that list is collected before the records are built.
// Sorting comes last.
std::vector<DeskScreen> ScreenArrangement::arrange(const std::vector<Entry>& entries, double top) {
    std::vector<Monitor> monitors;
    for (const Entry& entry : entries)
        monitors.push_back(entry.monitor);
    std::vector<DeskScreen> screens;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        DeskScreen screen;
        if (Monitor::resolve(entry.monitor.id, monitors)) {
            screen.id = entry.monitor.id;
            screen.available = true;
        } else {
            // Uses the position before sorting, which keeps these placeholder identifiers distinct
            // from one another.
            screen.id = "unavailable-" + std::to_string(i);
        }
        screen.label = entry.label;
        screen.builtin = entry.builtin;
        // The sort below relies on this flip: with `top` 1000, a frame at y 0 and 800 high moves
        // to y 200.
        screen.frame = entry.frame.flipped(top);
        screens.push_back(std::move(screen));
    }
    std::stable_sort(screens.begin(), screens.end(), [](const DeskScreen& a, const DeskScreen& b) {
        return a.frame.minX() < b.frame.minX() ||
               (a.frame.minX() == b.frame.minX() && a.frame.minY() < b.frame.minY());
    });
    return screens;
}

} // namespace lumaro
