// Where the display map draws each display and each window tile: one scale that fits the whole arrangement.
#pragma once

#include "DeskScreen.h"
#include "DeskWindow.h"
#include "Rect.h"

#include <optional>
#include <vector>

namespace lumaro {

class MapGeometry {
public:
    /// The map of `screens` in an area of `width` × `height` points.
    MapGeometry(const std::vector<DeskScreen>& screens, double width, double height);

    /// The union of every display's frame.
    const Rect& bounds() const { return union_; }
    /// Points of map per point of desktop.
    double scale() const { return scale_; }

    /// The display's drawn rectangle in map coordinates: scaled, 3 points taken off every side and centred
    /// where the display lies in the arrangement.
    Rect display(const DeskScreen& screen) const;
    /// A window's tile relative to its display's drawn rectangle: the part of the window on that display,
    /// scaled, 2 points taken off every side. Nothing when the window does not overlap the display.
    std::optional<Rect> tile(const DeskWindow& window, const DeskScreen& screen) const;
    /// The tile is big enough for a 22-point icon.
    bool showsIcon(const DeskWindow& window, const DeskScreen& screen) const;

    static constexpr double iconSize = 22;

private:
    /// The part of the window's frame on the display; nothing when they do not overlap.
    static std::optional<Rect> part(const DeskWindow& window, const DeskScreen& screen);

    double width_;
    double height_;
    Rect union_;
    double scale_ = 1;
};

} // namespace lumaro
