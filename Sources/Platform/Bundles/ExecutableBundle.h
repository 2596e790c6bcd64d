// The app bundle that holds an executable, with the identifier its Info.plist declares.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace lumaro {

struct ExecutableBundle {
    std::filesystem::path folder;
    /// Absent when the bundle declares none or its Info.plist cannot be read.
    std::optional<std::string> identifier;

    /// Nothing when no "*.app" folder holds the executable and it is not the `chrome` of a Chrome for
    /// Testing folder in Playwright's cache.
    static std::optional<ExecutableBundle> of(const std::filesystem::path& executable);
};

} // namespace lumaro
