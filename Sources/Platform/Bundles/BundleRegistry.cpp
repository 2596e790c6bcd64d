// Our register of application bundles in place of the system's: bundles made known during this run.
#include "Bundles/BundleRegistry.h"

#include <algorithm>

namespace lumaro {

std::vector<std::filesystem::path> BundleRegistry::applications(std::string_view bundleIdentifier) const {
    std::vector<std::filesystem::path> candidates;
    {
        std::lock_guard lock(mutex_);
        candidates = registered_;
    }
    std::vector<std::filesystem::path> result;
    for (const auto& bundle : candidates) {
        // Read afresh: a bundle may have been replaced or removed since it was registered.
        const auto info = bundles_->open(bundle);
        if (info && info->identifier == bundleIdentifier)
            result.push_back(bundle);
    }
    return result;
}

bool BundleRegistry::registerApplication(const std::filesystem::path& bundle) {
    std::error_code error;
    const auto absolute = std::filesystem::absolute(bundle, error).lexically_normal();
    if (error)
        return false;
    const auto info = bundles_->open(absolute);
    if (!info || !info->identifier)
        return false;
    std::lock_guard lock(mutex_);
    if (std::find(registered_.begin(), registered_.end(), absolute) == registered_.end())
        registered_.push_back(absolute);
    return true;
}

} // namespace lumaro
