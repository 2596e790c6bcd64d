// What the X server and the window manager say about one top-level client window.
#pragma once

#include "Rect.h"

#include <cstdint>
#include <optional>
#include <string>

namespace lumaro {

struct X11Window {
    /// The window manager's view of the window's purpose (_NET_WM_WINDOW_TYPE).
    enum class Type { normal, dialog, utility, toolbar, menu, splash, popup, dock, desktop };

    uint32_t id = 0;
    std::optional<int32_t> pid;
    /// The outer frame, decoration included, in desktop coordinates.
    Rect frame;
    /// The window and every ancestor are mapped: drawn on the current desktop.
    bool viewable = false;
    /// Managed by the window manager (not an override-redirect window).
    bool managed = false;
    Type type = Type::normal;
    bool hidden = false;
    bool fullScreen = false;
    bool modal = false;
    bool above = false;
    bool skipTaskbar = false;
    /// The minimum and maximum size hints are equal: the window cannot be resized.
    bool fixedSize = false;
    std::optional<double> alpha;
    std::string title;
    /// The class part of WM_CLASS.
    std::string className;

    friend bool operator==(const X11Window&, const X11Window&) = default;
};

} // namespace lumaro
