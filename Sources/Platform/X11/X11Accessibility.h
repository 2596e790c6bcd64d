// The accessibility stand-in on X11: an application's client windows as elements, moved through the
// window manager.
#pragma once

#include "Accessibility.h"

namespace lumaro {

class X11Connection;

/// X11 has no per-app trust: every application's windows can be read and moved.
class X11Accessibility final : public Accessibility {
public:
    /// `connection` must outlive this object.
    explicit X11Accessibility(X11Connection& connection) : connection_(connection) {}

    AccessResult<AccessValue> read(const AccessElement& element, AccessAttribute attribute) const override;
    AccessResult<bool> settable(const AccessElement& element, AccessAttribute attribute) const override;
    std::optional<AccessError> write(const AccessElement& element, AccessAttribute attribute,
                                     const AccessValue& value) override;

private:
    X11Connection& connection_;
};

} // namespace lumaro
