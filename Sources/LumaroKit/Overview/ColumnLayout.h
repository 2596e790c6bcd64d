// How wide the overview's display columns are: an equal share of the width, never narrower than 255.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace lumaro {

struct ColumnLayout {
    static constexpr double spacing = 16;
    static constexpr double minimumWidth = 255;

    /// The width of each of `count` columns side by side in `width` points; when they do not fit at the
    /// minimum the row scrolls.
    static double width(double available, std::size_t count) {
        const double n = static_cast<double>(std::max<std::size_t>(count, 1));
        return std::max(std::floor((available - spacing * (n - 1)) / n), minimumWidth);
    }
};

} // namespace lumaro
