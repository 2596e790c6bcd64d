// One running application as the desktop sees it at the moment it was read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace lumaro {

struct RunningApp {
    int32_t pid = 0;
    /// The display name: the class of its first window, else the executable's file name.
    std::string name{};
    /// From the Info.plist of the *.app folder that holds the executable; nothing outside a bundle.
    std::optional<std::string> bundle{};
    /// That *.app folder.
    std::optional<std::string> bundlePath{};
    /// The executable's path; empty when it cannot be read.
    std::string executable{};
    /// The user hid the application; X11 has no hiding of whole applications, so there it is always false.
    bool hidden = false;
    /// An ordinary application with a taskbar presence, not an accessory or background process.
    bool regular = false;
    /// Its window has the input focus.
    bool active = false;
    /// The process has ended (or only its zombie remains).
    bool terminated = false;
    /// When the process started, in seconds since boot (CLOCK_BOOTTIME).
    std::optional<double> launched{};

    friend bool operator==(const RunningApp&, const RunningApp&) = default;
};

} // namespace lumaro
