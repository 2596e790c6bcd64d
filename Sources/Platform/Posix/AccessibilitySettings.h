// The desktop's own accessibility settings on Linux: the settings program of GNOME, KDE Plasma or Xfce.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro {

struct AccessibilitySettings {
    /// A settings program and the arguments that open its accessibility page.
    struct Program {
        std::string name;
        std::vector<std::string> arguments;

        friend bool operator==(const Program&, const Program&) = default;
    };

    /// Every known program, the current desktop's first; `desktops` is XDG_CURRENT_DESKTOP (a colon-separated
    /// list of names).
    static std::vector<Program> programs(std::string_view desktops);
    /// `name` in the first absolute folder of `path` that holds it as a regular executable file.
    static std::optional<std::filesystem::path> find(std::string_view name, std::string_view path);
    /// Starts the first program found on `path` in a session of its own, its streams on /dev/null; it
    /// outlives us. False when none started.
    static bool open(std::string_view desktops, std::string_view path);
    /// The same with this process's XDG_CURRENT_DESKTOP and PATH.
    static bool open();
};

} // namespace lumaro
