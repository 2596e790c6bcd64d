// The *.app folder that holds an executable, and the bundle identifier of its Info.plist.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lumaro {

struct AppBundle {
    /// The *.app folder.
    std::filesystem::path path;
    /// CFBundleIdentifier of Contents/Info.plist; nothing when the file or the key is missing.
    std::optional<std::string> identifier;

    /// The innermost *.app folder among the parents of `executable`; nothing when there is none.
    static std::optional<AppBundle> containing(const std::filesystem::path& executable);

    /// CFBundleIdentifier of the top-level dictionary of an XML property list.
    static std::optional<std::string> identifierIn(std::string_view plist);

    friend bool operator==(const AppBundle&, const AppBundle&) = default;
};

} // namespace lumaro
