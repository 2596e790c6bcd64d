// One window of the in-memory desktop, as both the window server and the accessibility interface see it.
#pragma once

#include "Rect.h"

#include <cstdint>
#include <optional>
#include <string>

namespace lumaro {

struct FakeWindow {
    int32_t pid = 0;
    int64_t number = 0;
    /// The outer frame in desktop coordinates, as the window server reports it.
    Rect frame{};
    std::string title{};
    int layer = 0;
    std::optional<double> alpha{};
    /// Shown on the current desktop; a minimised window is never on screen whatever this says.
    bool onScreen = true;
    std::string subrole = "AXStandardWindow";
    bool minimized = false;
    bool fullScreen = false;
    bool modal = false;
    bool positionSettable = true;
    bool sizeSettable = true;
    /// The accessibility interface lists the window among its application's windows.
    bool accessible = true;
    /// The frame the accessibility interface reports when it differs from the window server's.
    std::optional<Rect> accessFrame{};
};

} // namespace lumaro
