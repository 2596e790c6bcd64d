// A point in points, in doubles.
#pragma once

namespace lumaro {

struct Point {
    double x = 0;
    double y = 0;

    friend bool operator==(const Point&, const Point&) = default;
};

} // namespace lumaro
