// Finds where each supported app is installed and which of them Lumaro may already handle.
#pragma once

#include "AccessSnapshot.h"
#include "BundleReader.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro {

struct SetupDiscovery {
    std::filesystem::path home;
    /// The system applications folder.
    std::filesystem::path applications;
    /// Opens the candidate bundles.
    std::shared_ptr<const BundleReader> bundles;
    /// Playwright's browser cache (the platform's PlaywrightCache::folder()); empty: not looked at.
    std::filesystem::path playwrightCache;

    /// Looks at the file system and at what it is handed only. `registered`: bundles the system and the
    /// running apps report for the catalogue's identifiers; `running`: executable paths of running
    /// processes; `allowed`: asked once per installed app with its bundle identifier.
    AccessSnapshot scan(const std::vector<std::filesystem::path>& registered,
                        const std::vector<std::string>& running, bool targeted,
                        const std::function<bool(std::string_view)>& allowed) const;
};

} // namespace lumaro
