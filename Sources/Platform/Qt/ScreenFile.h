// A file of fake screens for headless runs: Qt's offscreen platform reads its geometry, we read the rest.
#pragma once

#include "Qt/ScreenEntry.h"

#include <optional>
#include <string>
#include <vector>

namespace lumaro {

/// The format, in top-left desktop coordinates, the first screen being the primary one:
/// {"screens":[{"name","x","y","width","height", optional "visible":{"x","y","width","height"},
///              optional "uuid" (empty or null: none), "builtin", "mirrored"}]}
struct ScreenFile {
    /// The environment variable naming the file.
    static constexpr const char* variable = "LUMARO_SCREENS";

    /// Absolute path of the file.
    std::string path;
    /// The screens in the file's order.
    std::vector<ScreenEntry> screens;

    /// Reads and checks the file; nothing, with a message in `error`, when it cannot be used.
    static std::optional<ScreenFile> read(const std::string& path, std::string& error);
    /// Decodes the file's text.
    static std::optional<std::vector<ScreenEntry>> decode(const std::string& text, std::string& error);

    /// The file named by LUMARO_SCREENS; nothing when the variable is unset or empty. A file that cannot be
    /// used gives nothing and a message in `error`.
    static std::optional<ScreenFile> fromEnvironment(std::string& error);

    /// The arguments that start Qt on its offscreen platform with this file's screens.
    std::vector<std::string> platformArguments() const;
    /// The arguments for the file named by LUMARO_SCREENS: empty when unset; empty with a message in
    /// `error` when the file cannot be used.
    static std::vector<std::string> platformArguments(std::string& error);
};

} // namespace lumaro
