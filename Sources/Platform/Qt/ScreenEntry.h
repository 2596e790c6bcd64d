// One screen as Qt or a screen file describes it, in top-left coordinates, before our rules apply.
#pragma once

#include "Rect.h"
#include "ScreenInfo.h"

#include <optional>
#include <string>
#include <vector>

namespace lumaro {

struct ScreenEntry {
    /// The output or monitor name.
    std::string name;
    /// Full frame in the window system's top-left coordinates.
    Rect geometry;
    /// The usable part, top-left coordinates; the full frame when absent.
    std::optional<Rect> available;
    /// Values given by a screen file; computed by the display rules when absent. An empty uuid means the
    /// screen has none.
    std::optional<std::string> uuid;
    std::optional<bool> builtin;
    std::optional<bool> mirrored;
    /// EDID data as far as the system reports it.
    std::string manufacturer;
    std::string model;
    std::string serial;

    /// The screens with our display rules applied, in the given order; the first entry is the primary screen,
    /// against which the y-up frames are made.
    static std::vector<ScreenInfo> infos(const std::vector<ScreenEntry>& entries);

    /// True for output names of panels built into the computer (eDP, LVDS, DSI).
    static bool builtinName(const std::string& name);

    friend bool operator==(const ScreenEntry&, const ScreenEntry&) = default;
};

} // namespace lumaro
