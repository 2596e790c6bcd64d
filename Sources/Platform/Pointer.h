// Where the mouse pointer is.
#pragma once

#include "Point.h"

#include <optional>

namespace lumaro {

class Pointer {
public:
    virtual ~Pointer() = default;

    /// The pointer in top-left desktop coordinates; nothing when it cannot be read.
    virtual std::optional<Point> location() const = 0;
};

} // namespace lumaro
