// What an app bundle declares about itself: identifier, executable and version.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace lumaro {

struct BundleInfo {
    /// CFBundleIdentifier; absent when the bundle declares none.
    std::optional<std::string> identifier;
    /// Contents/MacOS/ + CFBundleExecutable; absent when the bundle names no executable.
    std::optional<std::filesystem::path> executable;
    /// CFBundleShortVersionString.
    std::optional<std::string> shortVersion;
    /// CFBundleName.
    std::optional<std::string> name;

    friend bool operator==(const BundleInfo&, const BundleInfo&) = default;
};

} // namespace lumaro
