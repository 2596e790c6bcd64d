// Our register of app bundles: what registering accepts and what a lookup returns.
#include "Bundles/BundleRegistry.h"
#include "Fakes/FakeBundleReader.h"

#include <gtest/gtest.h>

using namespace lumaro;
using lumaro::test::FakeBundleReader;

TEST(BundleRegistry, KnowsRegisteredBundlesByIdentifier) {
    auto reader = std::make_shared<FakeBundleReader>();
    reader->bundles["/Apps/Sim.app"] = BundleInfo{"com.apple.iphonesimulator", {}, {}, {}};
    reader->bundles["/Other/Sim.app"] = BundleInfo{"com.apple.iphonesimulator", {}, {}, {}};
    reader->bundles["/Apps/Anon.app"] = BundleInfo{};
    BundleRegistry registry(reader);

    EXPECT_TRUE(registry.applications("com.apple.iphonesimulator").empty());
    EXPECT_TRUE(registry.registerApplication("/Apps/Sim.app"));
    EXPECT_TRUE(registry.registerApplication("/Apps/./Sim.app")); // the same bundle again
    EXPECT_TRUE(registry.registerApplication("/Other/Sim.app"));
    EXPECT_FALSE(registry.registerApplication("/Apps/Anon.app"));
    EXPECT_FALSE(registry.registerApplication("/Apps/Missing.app"));
    EXPECT_EQ(registry.applications("com.apple.iphonesimulator"),
              (std::vector<std::filesystem::path>{"/Apps/Sim.app", "/Other/Sim.app"}));
    EXPECT_TRUE(registry.applications("com.apple.IPHONESIMULATOR").empty());

    // A bundle replaced by another app's is no longer known under the old identifier.
    reader->bundles["/Other/Sim.app"] = BundleInfo{"com.google.chrome.for.testing", {}, {}, {}};
    reader->bundles.erase("/Apps/Sim.app");
    EXPECT_TRUE(registry.applications("com.apple.iphonesimulator").empty());
    EXPECT_EQ(registry.applications("com.google.chrome.for.testing"),
              std::vector<std::filesystem::path>{"/Other/Sim.app"});
}
