// A rectangle in points, in doubles: origin, size and the arithmetic placements need.
#pragma once

#include <cmath>

namespace lumaro {

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    bool empty() const { return !(width > 0) || !(height > 0); }
    bool finite() const {
        return std::isfinite(x) && std::isfinite(y) && std::isfinite(width) && std::isfinite(height);
    }

    /// Shrinks by d on every side (grows for negative d).
    Rect inset(double d) const { return {x + d, y + d, width - 2 * d, height - 2 * d}; }

    /// True when r lies wholly inside this rectangle (edges may touch).
    bool contains(const Rect& r) const {
        return r.minX() >= minX() && r.minY() >= minY() && r.maxX() <= maxX() && r.maxY() <= maxY();
    }

    bool intersects(const Rect& r) const {
        return r.minX() < maxX() && minX() < r.maxX() && r.minY() < maxY() && minY() < r.maxY();
    }

    /// The smallest whole-number rectangle holding this one: origin floored, far edges ceiled.
    Rect integral() const {
        const double left = std::floor(minX());
        const double top = std::floor(minY());
        return {left, top, std::ceil(maxX()) - left, std::ceil(maxY()) - top};
    }

    /// Between y-up global coordinates and top-left desktop coordinates; h is the maximum y of the
    /// first screen's frame. The same flip maps both ways.
    Rect flipped(double h) const { return {x, h - maxY(), width, height}; }

    friend bool operator==(const Rect&, const Rect&) = default;
};

} // namespace lumaro
