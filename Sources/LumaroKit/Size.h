// A width and height in points, in doubles.
#pragma once

namespace lumaro {

struct Size {
    double width = 0;
    double height = 0;

    friend bool operator==(const Size&, const Size&) = default;
};

} // namespace lumaro
