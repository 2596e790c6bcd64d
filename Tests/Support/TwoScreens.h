// The two screens of the in-memory desktops: a built-in laptop panel and a monitor to its right.
#pragma once

#include "ScreenInfo.h"

#include <string>

namespace lumaro::test {

inline const std::string builtinId = "37D8832A-2D66-02CA-B9F7-8F30A301B230";
inline const std::string externalId = "6F9619FF-8B86-D011-B42D-00C04FC964FF";

// y-up global frames: the built-in panel is the first screen, the monitor to its right is top-aligned; in
// desktop coordinates the built-in display is {0, 0, 1512, 982} and the monitor {1512, 0, 1920, 1080}.
inline ScreenInfo builtin() {
    return {"Built-in Retina Display", {0, 0, 1512, 982}, {0, 0, 1512, 949}, builtinId, true, false};
}
inline ScreenInfo external() {
    return {"DELL U2720Q", {1512, -98, 1920, 1080}, {1512, -98, 1920, 1080}, externalId, false, false};
}

} // namespace lumaro::test
