// The overview's lists: which display a window lies on, the confirmed windows, the other entries, the search.
#pragma once

#include "DeskScreen.h"
#include "DeskWindow.h"
#include "WindowAccess.h"

#include <optional>
#include <string>
#include <vector>

namespace lumaro {

/// Computed afresh from the model's displays, windows and AI-display choice and the search text; holds
/// copies, so it stays valid while the model changes.
class DesktopLists {
public:
    DesktopLists(std::vector<DeskScreen> screens, std::vector<DeskWindow> windows,
                 std::optional<std::string> selected, std::string search);

    /// The display with the largest non-empty overlap with the window's frame; between equal overlaps the
    /// smaller identifier. Nothing when no display overlaps it (edges that only touch do not count).
    static std::optional<std::string> displayOf(const DeskWindow& window,
                                                const std::vector<DeskScreen>& screens);

    /// The chosen AI display when it is connected and available.
    std::optional<DeskScreen> valid() const;
    /// Windows on a display whose state is not uncertain, in the model's order.
    std::vector<DeskWindow> confirmed() const;
    /// Every other window: uncertain, or on no display.
    std::vector<DeskWindow> extras() const;
    /// The confirmed windows that pass the search.
    std::vector<DeskWindow> matches() const;
    /// The other entries that pass the search.
    std::vector<DeskWindow> matchingExtras() const;
    /// The matching windows on the display `id`, in order: one column's rows and one display's map tiles.
    std::vector<DeskWindow> on(const std::string& id) const;

    /// Where a window listed under display `current` may be moved: every available display but that one.
    std::vector<DeskScreen> targets(const std::optional<std::string>& current) const;
    /// A row offers the move menu only with window access, for a movable window in a display's column
    /// that has somewhere to go.
    static bool offersMove(WindowAccess scope, const DeskWindow& window,
                           const std::optional<std::string>& current, const std::vector<DeskScreen>& targets);

    const std::vector<DeskScreen>& screens() const { return screens_; }
    const std::string& search() const { return search_; }

private:
    std::vector<DeskWindow> filtered(const std::vector<DeskWindow>& windows) const;

    std::vector<DeskScreen> screens_;
    std::vector<DeskWindow> windows_;
    std::optional<std::string> selected_;
    std::string search_;
};

} // namespace lumaro
