// The display map's scale and rectangles.
#include "Overview/MapGeometry.h"

#include <algorithm>
#include <optional>

namespace lumaro {

// Computes one scale that fits the union of all display frames into the map area, then uses it to
// place displays and window tiles. The constructor fixes union and scale, and the other methods
// only read them. display() works in map coordinates, while tile() and showsIcon() start from the
// clipped overlap that part() returns.
MapGeometry::MapGeometry(const std::vector<DeskScreen>& screens, double width, double height)
    : width_(width), height_(height) {
    bool first = true;
    for (const DeskScreen& screen : screens) {
        const Rect& f = screen.frame;
        // The first frame replaces the default rectangle, which would otherwise pull the point (0,
        // 0) into the union.
        if (first) {
            union_ = f;
            first = false;
            continue;
        }
        const double left = std::min(union_.minX(), f.minX());
        const double top = std::min(union_.minY(), f.minY());
        const double right = std::max(union_.maxX(), f.maxX());
        const double bottom = std::max(union_.maxY(), f.maxY());
        union_ = {left, top, right - left, bottom - top};
    }
    // The smaller ratio wins so that both directions fit. Two 1000 × 800 displays side by side in
    // a 420 × 212 area give min(400 / 2000, 200 / 800) = 0.2. The lower bound of 1 avoids dividing
    // by zero when there are no displays.
    scale_ =
        std::min((width - 20) / std::max(union_.width, 1.0), (height - 12) / std::max(union_.height, 1.0));
}

Rect MapGeometry::display(const DeskScreen& screen) const {
    const double w = std::max(scale_ * screen.frame.width - 6, 1.0);
    const double h = std::max(scale_ * screen.frame.height - 6, 1.0);
    // Offsets are measured from the union's centre, which lands on the middle of the map. In the
    // example above the left display gets 210 + 0.2 * (500 - 1000) = 110.
    const double cx = width_ * 0.5 + scale_ * (screen.frame.midX() - union_.midX());
    const double cy = height_ * 0.5 + scale_ * (screen.frame.midY() - union_.midY());
    return {cx - w / 2, cy - h / 2, w, h};
}

std::optional<Rect> MapGeometry::part(const DeskWindow& window, const DeskScreen& screen) {
    const Rect& a = window.frame;
    const Rect& b = screen.frame;
    const double left = std::max(a.minX(), b.minX());
    const double top = std::max(a.minY(), b.minY());
    const double right = std::min(a.maxX(), b.maxX());
    const double bottom = std::min(a.maxY(), b.maxY());
    if (!(right > left) || !(bottom > top))
        return std::nullopt;
    return Rect{left, top, right - left, bottom - top};
}

std::optional<Rect> MapGeometry::tile(const DeskWindow& window, const DeskScreen& screen) const {
    const auto p = part(window, screen);
    if (!p)
        return std::nullopt;
    return Rect{scale_ * (p->minX() - screen.frame.minX()) + 2,
                scale_ * (p->minY() - screen.frame.minY()) + 2, std::max(scale_ * p->width - 4, 1.0),
                std::max(scale_ * p->height - 4, 1.0)};
}

bool MapGeometry::showsIcon(const DeskWindow& window, const DeskScreen& screen) const {
    const auto p = part(window, screen);
    // The limit is iconSize plus the 4 points tile() takes off, so the tile itself exceeds 22
    // points both ways.
    return p && scale_ * p->height > 26 && scale_ * p->width > 26;
}

} // namespace lumaro
