// The Qt platform the process starts on: the X display, the offscreen one, or none when it cannot start.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumaro {

struct PlatformChoice {
    /// What the choice looks at; an unset variable and an empty one are alike.
    struct Start {
        /// The command line, for a "-platform" the user gave.
        std::vector<std::string> arguments;
        std::string qtPlatform;     // QT_QPA_PLATFORM
        std::string display;        // DISPLAY
        std::string waylandDisplay; // WAYLAND_DISPLAY
        /// The platform arguments of a screen file; empty without one.
        std::vector<std::string> screenFile;
        /// The design samples and the access report and check, which need no screen.
        bool headless = false;
    };

    /// Arguments for Qt, to go right after the program name.
    std::vector<std::string> arguments;
    /// Set when the process cannot start: the one line that says why.
    std::optional<std::string> failure;

    /// `opens` answers whether an X display can be opened; it is asked only where the choice depends on it.
    static PlatformChoice choose(const Start& start, const std::function<bool(const std::string&)>& opens);
    /// This process's start: its environment, `arguments` and the screen file's arguments.
    static Start current(std::vector<std::string> arguments, std::vector<std::string> screenFile,
                         bool headless);

    friend bool operator==(const PlatformChoice&, const PlatformChoice&) = default;
};

} // namespace lumaro
