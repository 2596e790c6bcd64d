// What the status menu shows and the actions its controls call; built afresh for every change.
#pragma once

#include "Core/TargetChoice.h"
#include "WindowAccess.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumaro {

struct MenuContent {
    bool german = false;
    std::vector<TargetChoice> displays;
    std::optional<std::string> selected;
    /// A window test (placement self-test) is running.
    bool busy = false;
    std::string headline;
    std::string detail;
    std::function<void(const std::string&)> choose = [](const std::string&) {};
    std::function<void()> toggle = [] {};
    std::function<void()> quit = [] {};
    std::function<void()> overview = [] {};
    int agents = 0;
    std::function<void()> dismissAgents = [] {};
    /// Automatic routing of new test-app windows is on.
    bool automatic = true;
    WindowAccess scope;
    std::function<void(bool)> changeAutomatic = [](bool) {};
    std::function<void()> grant = [] {};
    std::function<void()> setup = [] {};

    /// A choice with the selected id is available (any such choice counts, not only the first).
    bool valid() const;
};

} // namespace lumaro
