// Bundles described in memory, keyed by folder path, for tests that should not touch the disk.
#pragma once

#include "BundleReader.h"

#include <map>

namespace lumaro::test {

class FakeBundleReader final : public BundleReader {
public:
    std::map<std::filesystem::path, BundleInfo> bundles;

    std::optional<BundleInfo> open(const std::filesystem::path& bundle) const override {
        const auto found = bundles.find(bundle);
        if (found == bundles.end())
            return std::nullopt;
        return found->second;
    }
};

} // namespace lumaro::test
