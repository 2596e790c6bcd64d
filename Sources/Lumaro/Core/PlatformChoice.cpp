// The Qt platform the process starts on: the X display, the offscreen one, or none when it cannot start.
#include "Core/PlatformChoice.h"

#include <algorithm>
#include <cstdlib>

namespace lumaro {

namespace {

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

/// Qt takes "-platform <name>" from the command line, also spelt with two dashes.
bool platformArgument(const std::vector<std::string>& arguments) {
    return std::ranges::any_of(arguments,
                               [](const std::string& a) { return a == "-platform" || a == "--platform"; });
}

} // namespace

PlatformChoice PlatformChoice::choose(const Start& start,
                                      const std::function<bool(const std::string&)>& opens) {
    if (!start.screenFile.empty())
        return {start.screenFile, std::nullopt};
    // The user's own choice stands, whatever it leads to.
    if (!start.qtPlatform.empty() || platformArgument(start.arguments))
        return {};
    // Also in a Wayland session (XWayland): the panels and the X11 backend must see one and the same
    // desktop, and Qt's Wayland platform can neither place windows nor list other programs' windows.
    if (!start.display.empty() && opens(start.display))
        return {{"-platform", "xcb"}, std::nullopt};
    if (start.headless)
        return {{"-platform", "offscreen"}, std::nullopt};
    if (!start.display.empty())
        return {{}, "Lumaro cannot open the X display " + start.display + "."};
    if (!start.waylandDisplay.empty())
        return {{},
                "Lumaro needs an X display: DISPLAY is not set (Wayland windows are not supported; XWayland "
                "provides an X display)."};
    return {{}, "Lumaro needs an X display: DISPLAY is not set."};
}

PlatformChoice::Start PlatformChoice::current(std::vector<std::string> arguments,
                                              std::vector<std::string> screenFile, bool headless) {
    return {std::move(arguments),        variable("QT_QPA_PLATFORM"), variable("DISPLAY"),
            variable("WAYLAND_DISPLAY"), std::move(screenFile),       headless};
}

} // namespace lumaro
