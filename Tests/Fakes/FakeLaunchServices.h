// An in-memory register of application bundles that records every registration asked of it.
#pragma once

#include "LaunchServices.h"

#include <map>
#include <string>

namespace lumaro::test {

// Looks bundle identifiers up in a map that the test fills and logs registrations in call order.
// Registering a bundle does not add it to the map, so later lookups still find only what the test
// put there.
class FakeLaunchServices final : public LaunchServices {
public:
    // The transparent comparator lets find take a string_view without building a string.
    std::map<std::string, std::vector<std::filesystem::path>, std::less<>> known;
    std::vector<std::filesystem::path> registrations;
    bool failRegistration = false;

    std::vector<std::filesystem::path> applications(std::string_view bundleIdentifier) const override {
        const auto found = known.find(bundleIdentifier);
        return found == known.end() ? std::vector<std::filesystem::path>{} : found->second;
    }
    bool registerApplication(const std::filesystem::path& bundle) override {
        // Logged even when failRegistration makes the call report failure.
        registrations.push_back(bundle);
        return !failRegistration;
    }
};

} // namespace lumaro::test
