// The attributes of accessibility elements that Lumaro reads or writes.
#pragma once

#include <string_view>

namespace lumaro {

enum class AccessAttribute {
    windows,    // application: its windows, frontmost first
    mainWindow, // application: its main window
    role,       // "AXWindow" for every window
    subrole,    // "AXStandardWindow", "AXDialog", "AXFloatingWindow" or "AXUnknown"
    position,   // top-left of the outer frame, desktop coordinates
    size,       // size of the outer frame
    title,
    minimized,
    fullScreen,
    modal,
};

/// The attribute's name as logs and test messages show it ("AXPosition").
constexpr std::string_view attributeName(AccessAttribute attribute) {
    switch (attribute) {
    case AccessAttribute::windows:
        return "AXWindows";
    case AccessAttribute::mainWindow:
        return "AXMainWindow";
    case AccessAttribute::role:
        return "AXRole";
    case AccessAttribute::subrole:
        return "AXSubrole";
    case AccessAttribute::position:
        return "AXPosition";
    case AccessAttribute::size:
        return "AXSize";
    case AccessAttribute::title:
        return "AXTitle";
    case AccessAttribute::minimized:
        return "AXMinimized";
    case AccessAttribute::fullScreen:
        return "AXFullScreen";
    case AccessAttribute::modal:
        return "AXModal";
    }
    return "";
}

} // namespace lumaro
