// The desktop session's display variables: which they are, their text form, and the copy the app keeps of
// them in the support folder for a connector started without any.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumaro {

struct DisplayEnvironment {
    /// The variables a program needs to reach the session's display, accessibility bus and keyring.
    static constexpr std::array<std::string_view, 5> names = {"DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY",
                                                              "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS"};
    /// The file in the support folder.
    static constexpr std::string_view fileName = "display.env";

    /// Names of `names` with their values, in the order found; values are one line of plain text.
    std::vector<std::pair<std::string, std::string>> values;

    /// The variables of `names` from `NAME=value` lines (our file, or the listing of the systemd user
    /// manager, whose $'…' quoting is undone); other names and broken lines are skipped.
    static DisplayEnvironment parse(std::string_view text);
    /// The variables of `names` that this process has, empty ones left out.
    static DisplayEnvironment current();

    /// DISPLAY is among the values: something to start a program on.
    bool hasDisplay() const;
    /// One `NAME=value` line each.
    std::string text() const;

    /// Replaces the file in `folder` at once with a new one of mode 0600; false when that failed.
    bool record(const std::string& folder) const;
    /// The file in `folder`, opened without following a link or blocking and trusted only as a regular
    /// file of ours with mode 0600; nothing when it is missing or refused.
    static std::optional<DisplayEnvironment> recorded(const std::string& folder);
};

} // namespace lumaro
