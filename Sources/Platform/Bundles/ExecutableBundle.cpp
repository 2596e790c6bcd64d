// Finds the bundle above an executable and reads its identifier.
#include "Bundles/ExecutableBundle.h"

#include "Bundles/PlistBundleReader.h"
#include "Posix/PlaywrightCache.h"

namespace lumaro {

std::optional<ExecutableBundle> ExecutableBundle::of(const std::filesystem::path& executable) {
    const auto folder = BundleReader::bundleHolding(executable);
    if (!folder) {
        // Chrome for Testing on Linux has no Info.plist; its place in Playwright's cache says what it is.
        if (const auto build = PlaywrightCache::chromeHolding(executable))
            return ExecutableBundle{*build, std::string(PlaywrightCache::chromeIdentifier)};
        return std::nullopt;
    }
    ExecutableBundle bundle{*folder, std::nullopt};
    if (const auto info = PlistBundleReader().open(*folder))
        bundle.identifier = info->identifier;
    return bundle;
}

} // namespace lumaro
