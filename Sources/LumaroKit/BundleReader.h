// Opens app bundles: reads what a bundle folder declares, and finds the bundle that holds an executable.
#pragma once

#include "BundleInfo.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lumaro {

class BundleReader {
public:
    virtual ~BundleReader() = default;

    /// Nothing when no bundle can be opened at the path.
    virtual std::optional<BundleInfo> open(const std::filesystem::path& bundle) const = 0;
    /// The folders whose entries and the files whose contents can change what open(bundle) says, with every
    /// folder above them; nothing when that cannot be told, and callers open the bundle again each time.
    virtual std::vector<std::string> places(const std::filesystem::path& bundle) const {
        (void)bundle;
        return {};
    }

    /// The innermost "*.app" folder above an executable path, if any.
    static std::optional<std::filesystem::path> bundleHolding(const std::filesystem::path& executable) {
        for (auto folder = executable.parent_path(); folder.has_relative_path();
             folder = folder.parent_path())
            if (folder.extension() == ".app")
                return folder;
        return std::nullopt;
    }
};

} // namespace lumaro
