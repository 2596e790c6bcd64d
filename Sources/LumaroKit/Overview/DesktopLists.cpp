// Classifying the overview's windows and filtering them by the search text.
#include "Overview/DesktopLists.h"

#include "Overview/OverviewText.h"
#include "Overview/TextSearch.h"

#include <algorithm>

namespace lumaro {

// Sorts a copied snapshot of windows into those confirmed on a display and the rest, then narrows
// either group by the search text. Geometry decides the display: displayOf is asked again wherever
// a list is built, and nothing is cached between calls. Column contents come from the confirmed,
// searched list, while move targets depend on the displays alone.
DesktopLists::DesktopLists(std::vector<DeskScreen> screens, std::vector<DeskWindow> windows,
                           std::optional<std::string> selected, std::string search)
    : screens_(std::move(screens)), windows_(std::move(windows)), selected_(std::move(selected)),
      search_(std::move(search)) {}

std::optional<std::string> DesktopLists::displayOf(const DeskWindow& window,
                                                   const std::vector<DeskScreen>& screens) {
    std::optional<std::string> best;
    double bestArea = 0;
    // Availability is not considered here, so a window on an unavailable display still belongs to
    // that display and can count as confirmed.
    for (const DeskScreen& screen : screens) {
        const Rect& a = window.frame;
        const Rect& b = screen.frame;
        const double width = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
        const double height = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
        // A NaN or a touching edge gives no overlap.
        if (!(width > 0) || !(height > 0))
            continue;
        const double area = width * height;
        // The tie rule keeps the answer independent of display order. A window with 100 by 100 on
        // display "A" and 100 by 100 on "B" scores 10000 twice and goes to "A", whichever is
        // scanned first.
        if (area > bestArea || (area == bestArea && screen.id < best.value_or(""))) {
            best = screen.id;
            bestArea = area;
        }
    }
    return best;
}

std::optional<DeskScreen> DesktopLists::valid() const {
    if (!selected_)
        return std::nullopt;
    for (const DeskScreen& screen : screens_)
        if (screen.available && screen.id == *selected_)
            return screen;
    return std::nullopt;
}

std::vector<DeskWindow> DesktopLists::confirmed() const {
    std::vector<DeskWindow> result;
    for (const DeskWindow& window : windows_)
        if (window.state != DeskWindow::State::uncertain && displayOf(window, screens_))
            result.push_back(window);
    return result;
}

std::vector<DeskWindow> DesktopLists::extras() const {
    std::vector<DeskWindow> result;
    // The exact negation of the test in confirmed, so each window lands in one of the two lists
    // and in no more than one. Change both conditions together.
    for (const DeskWindow& window : windows_)
        if (window.state == DeskWindow::State::uncertain || !displayOf(window, screens_))
            result.push_back(window);
    return result;
}

std::vector<DeskWindow> DesktopLists::filtered(const std::vector<DeskWindow>& windows) const {
    if (search_.empty())
        return windows;
    const TextSearch search(search_);
    std::vector<DeskWindow> result;
    // A hit in either the application name or the title is enough.
    for (const DeskWindow& window : windows)
        // The title as its row shows it, on one line.
        if (search.foundIn(window.app) || search.foundIn(OverviewText::oneLine(window.title)))
            result.push_back(window);
    return result;
}

std::vector<DeskWindow> DesktopLists::matches() const {
    return filtered(confirmed());
}

std::vector<DeskWindow> DesktopLists::matchingExtras() const {
    return filtered(extras());
}

std::vector<DeskWindow> DesktopLists::on(const std::string& id) const {
    std::vector<DeskWindow> result;
    // Starting from the confirmed matches keeps uncertain windows out of the columns, even when
    // their frame overlaps this display.
    for (const DeskWindow& window : matches())
        if (displayOf(window, screens_) == id)
            result.push_back(window);
    return result;
}

std::vector<DeskScreen> DesktopLists::targets(const std::optional<std::string>& current) const {
    std::vector<DeskScreen> result;
    // Without a current display there is nothing to exclude, and all available displays are
    // returned; offersMove still refuses the menu in that case.
    for (const DeskScreen& screen : screens_)
        if (screen.available && (!current || screen.id != *current))
            result.push_back(screen);
    return result;
}

bool DesktopLists::offersMove(WindowAccess scope, const DeskWindow& window,
                              const std::optional<std::string>& current,
                              const std::vector<DeskScreen>& targets) {
    // Any scope other than none is enough here. The targets are expected to come from the call
    // above for the same current display, since this test only looks at whether the list is empty.
    return scope != WindowAccess::none && window.movable && current.has_value() && !targets.empty();
}

} // namespace lumaro
