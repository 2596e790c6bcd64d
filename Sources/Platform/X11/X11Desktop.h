// The desktop services on a real X display, sharing one connection.
#pragma once

#include "Accessibility.h"
#include "Pointer.h"
#include "RunningApps.h"
#include "WindowServer.h"

#include <memory>
#include <string>

namespace lumaro {

class X11Connection;

class X11Desktop {
public:
    /// Connects to `display` (DISPLAY when empty); nothing when no X server answers. Activation
    /// reports reach the creating thread's Qt event loop.
    static std::unique_ptr<X11Desktop> open(const std::string& display = {});
    ~X11Desktop();

    WindowServer& windowServer() const { return *windowServer_; }
    Accessibility& accessibility() const { return *accessibility_; }
    RunningApps& runningApps() const { return *runningApps_; }
    Pointer& pointer() const { return *pointer_; }

private:
    X11Desktop() = default;

    std::unique_ptr<X11Connection> connection_;
    std::unique_ptr<WindowServer> windowServer_;
    std::unique_ptr<Accessibility> accessibility_;
    std::unique_ptr<RunningApps> runningApps_;
    std::unique_ptr<Pointer> pointer_;
};

} // namespace lumaro
