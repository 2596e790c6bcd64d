// The connected screens, primary first, and a notification when they change.
#pragma once

#include "ScreenInfo.h"

#include <functional>
#include <vector>

namespace lumaro {

class DisplaySource {
public:
    virtual ~DisplaySource() = default;

    /// The screens in the platform's order, the primary screen first.
    virtual std::vector<ScreenInfo> screens() const = 0;

    /// Called on the main thread after the screen configuration changed; one callback, replaced by the next.
    virtual void onChange(std::function<void()> callback) = 0;
};

} // namespace lumaro
