// A colour in the sRGB colour space: three components and an opacity, each from 0 to 1.
#pragma once

#include <array>
#include <cmath>

namespace lumaro {

struct SrgbColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double opacity = 1;

    /// A component as an 8-bit value: × 255 rounded to nearest (halves away from zero), held to 0...255.
    static constexpr int eightBit(double component) {
        if (!(component > 0))
            return 0;
        if (component >= 1)
            return 255;
        const double scaled = component * 255 + 0.5;
        return static_cast<int>(scaled);
    }

    /// Red, green and blue as 8-bit values.
    constexpr std::array<int, 3> eightBitRGB() const {
        return {eightBit(red), eightBit(green), eightBit(blue)};
    }

    friend constexpr bool operator==(const SrgbColor&, const SrgbColor&) = default;
};

} // namespace lumaro
