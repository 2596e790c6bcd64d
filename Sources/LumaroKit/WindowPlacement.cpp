// The geometry of moving another application's window into a target.
#include "WindowPlacement.h"

#include <algorithm>
#include <cmath>

namespace lumaro {

WindowPlacement WindowPlacement::of(const Rect& frame, const Rect& target) {
    const double width = std::min(target.width, frame.width);
    const double height = std::min(target.height, frame.height);
    return {{std::floor(target.midX() - width * 0.5), std::floor(target.midY() - height * 0.5)},
            {width, height},
            width != frame.width || height != frame.height};
}

} // namespace lumaro
