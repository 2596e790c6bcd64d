// The system's register of applications: which bundles it knows for an identifier, and adding a bundle.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace lumaro {

class LaunchServices {
public:
    virtual ~LaunchServices() = default;

    /// The bundles known for a bundle identifier, empty when none is.
    virtual std::vector<std::filesystem::path> applications(std::string_view bundleIdentifier) const = 0;
    /// Makes a bundle known without forcing an update of a known one; false when it cannot be registered.
    virtual bool registerApplication(const std::filesystem::path& bundle) = 0;
};

} // namespace lumaro
