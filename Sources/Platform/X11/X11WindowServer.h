// The window server's list on X11: client windows front to back with their outer frames.
#pragma once

#include "WindowServer.h"

namespace lumaro {

class X11Connection;

class X11WindowServer final : public WindowServer {
public:
    /// `connection` must outlive this object.
    explicit X11WindowServer(const X11Connection& connection) : connection_(connection) {}

    std::optional<std::vector<WindowInfo>> windows() const override;
    std::optional<WindowInfo> window(int64_t number) const override;
    std::optional<bool> clickThrough(int64_t number) const override;
    std::shared_ptr<void> hold() const override;

private:
    const X11Connection& connection_;
};

} // namespace lumaro
