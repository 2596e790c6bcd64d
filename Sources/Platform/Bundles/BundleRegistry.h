// Our register of application bundles in place of the system's: bundles made known during this run.
#pragma once

#include "BundleReader.h"
#include "LaunchServices.h"

#include <memory>
#include <mutex>

namespace lumaro {

/// Linux keeps no register of app bundles, so a bundle is known once it has been registered here.
class BundleRegistry final : public LaunchServices {
public:
    explicit BundleRegistry(std::shared_ptr<const BundleReader> bundles) : bundles_(std::move(bundles)) {}

    /// The registered bundles that still declare this identifier, in the order they were registered.
    std::vector<std::filesystem::path> applications(std::string_view bundleIdentifier) const override;
    /// Accepts a bundle folder that declares an identifier; registering a known bundle again changes nothing.
    bool registerApplication(const std::filesystem::path& bundle) override;

private:
    std::shared_ptr<const BundleReader> bundles_;
    mutable std::mutex mutex_;
    std::vector<std::filesystem::path> registered_;
};

} // namespace lumaro
