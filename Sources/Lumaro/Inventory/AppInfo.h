// One running application handed to the window scan.
#pragma once

#include <optional>
#include <string>

namespace lumaro {

struct AppInfo {
    /// The application's display name.
    std::string name;
    bool hidden = false;
    /// An ordinary application with a taskbar presence, not an accessory or background process.
    bool regular = false;
    std::optional<std::string> bundle;

    friend bool operator==(const AppInfo&, const AppInfo&) = default;
};

} // namespace lumaro
