// Browser profile folders that an earlier Lumaro of this user left in the temporary folder, removed at
// start-up once nothing runs that uses them.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lumaro {

struct StaleProfiles {
    /// Removes from `folder` each entry named "Lumaro-" + a UUID in upper case that is a folder of ours (a
    /// folder itself, not a link, owned by the effective user, mode 0700), unchanged for `quiet` (a folder
    /// made a moment ago may not have its browser yet) and named in the command line of no running process
    /// (its browser, or anything else that still uses it). Nothing is followed: a link inside is removed as a
    /// link. Returns the names it removed.
    static std::vector<std::string> remove(const std::filesystem::path& folder,
                                           std::chrono::seconds quiet = std::chrono::seconds(10));

    /// The command lines of the running processes (arguments joined by NUL) that mention "Lumaro-"; nothing
    /// when the process list cannot be read in full (no /proc of our own, or one that hides us).
    static std::optional<std::vector<std::string>> mentions();
};

} // namespace lumaro
