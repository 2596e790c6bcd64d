// Finds the bundle above an executable and reads its identifier.
#include "Bundles/ExecutableBundle.h"

#include "Bundles/PlistBundleReader.h"

namespace lumaro {

std::optional<ExecutableBundle> ExecutableBundle::of(const std::filesystem::path& executable) {
    const auto folder = BundleReader::bundleHolding(executable);
    if (!folder)
        return std::nullopt;
    ExecutableBundle bundle{*folder, std::nullopt};
    if (const auto info = PlistBundleReader().open(*folder))
        bundle.identifier = info->identifier;
    return bundle;
}

} // namespace lumaro
