// Reads the pointer from the X server.
#include "X11/X11Pointer.h"

#include "X11/X11Connection.h"

namespace lumaro {

std::optional<Point> X11Pointer::location() const {
    const auto at = connection_.pointer(X11Connection::after(1.0));
    if (!at)
        return std::nullopt;
    return *at;
}

} // namespace lumaro
