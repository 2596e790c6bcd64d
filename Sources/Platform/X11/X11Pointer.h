// The pointer position on X11.
#pragma once

#include "Pointer.h"

namespace lumaro {

class X11Connection;

class X11Pointer final : public Pointer {
public:
    /// `connection` must outlive this object.
    explicit X11Pointer(const X11Connection& connection) : connection_(connection) {}

    std::optional<Point> location() const override;

private:
    const X11Connection& connection_;
};

} // namespace lumaro
