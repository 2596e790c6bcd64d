// Opens an app bundle folder through its Contents/Info.plist.
#pragma once

#include "BundleReader.h"

namespace lumaro {

class PlistBundleReader final : public BundleReader {
public:
    /// Any folder opens as a bundle; what it declares comes from Contents/Info.plist and is absent when
    /// that file is missing or unreadable.
    std::optional<BundleInfo> open(const std::filesystem::path& bundle) const override;
    /// The bundle folder, its Contents and Info.plist, and every folder above.
    std::vector<std::string> places(const std::filesystem::path& bundle) const override;
};

} // namespace lumaro
