// Integer forms of a target rectangle, each value truncated toward zero.
#include "NativeFrame.h"

#include <cmath>

namespace lumaro {

namespace {

/// True when truncating `value` toward zero gives a value of int; false for NaN and infinities too.
bool fitsInt(double value) {
    return value > -2147483649.0 && value < 2147483648.0;
}

int truncated(double value) {
    return static_cast<int>(std::trunc(value));
}

} // namespace

std::optional<NativeFrame> NativeFrame::make(const Rect& area) {
    Rect r = area;
    if (r.width < 0) {
        r.x += r.width;
        r.width = -r.width;
    }
    if (r.height < 0) {
        r.y += r.height;
        r.height = -r.height;
    }
    for (const double value : {r.minX(), r.minY(), r.maxX(), r.maxY(), r.width, r.height})
        if (!fitsInt(value))
            return std::nullopt;
    return NativeFrame(r);
}

std::vector<std::string> NativeFrame::chromium() const {
    return {"--window-position=" + std::to_string(truncated(area_.minX())) + "," +
                std::to_string(truncated(area_.minY())),
            "--window-size=" + std::to_string(truncated(area_.width)) + "," +
                std::to_string(truncated(area_.height))};
}

std::array<int, 4> NativeFrame::bounds() const {
    return {truncated(area_.minX()), truncated(area_.minY()), truncated(area_.maxX()),
            truncated(area_.maxY())};
}

} // namespace lumaro
