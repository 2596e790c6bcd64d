// What the new-window watcher knows of the process that owns a new window.
#pragma once

#include <optional>
#include <string>

namespace lumaro {

struct WindowOwner {
    /// The process is a recognised test app.
    bool testApp = false;
    /// Its bundle identifier; nothing when no bundle holds its executable or none is known.
    std::optional<std::string> bundle;

    friend bool operator==(const WindowOwner&, const WindowOwner&) = default;
};

} // namespace lumaro
