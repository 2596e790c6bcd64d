// The systemd user manager of this user, asked for the session's display variables that desktops import.
#pragma once

#include "DisplayEnvironment.h"

#include <chrono>
#include <optional>

namespace lumaro::mcp {

struct UserManager {
    /// The display variables of the manager's environment (`systemctl --user show-environment`, run as our
    /// child and ended at `bound`); nothing when there is no manager or it did not answer in time.
    static std::optional<DisplayEnvironment> displayEnvironment(std::chrono::milliseconds bound);
};

} // namespace lumaro::mcp
