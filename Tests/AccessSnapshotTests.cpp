// Which bundles of an access request are made known to the system first.
#include "AccessSnapshot.h"
#include "Fakes/FakeLaunchServices.h"

#include <gtest/gtest.h>

using namespace lumaro;
using lumaro::test::FakeLaunchServices;
using Path = std::filesystem::path;

namespace {

// Three installed apps with one location each, of which only Chrome is allowed. The tests vary
// targeted and derive their cases from this state.
AccessSnapshot snapshot(bool targeted) {
    AccessSnapshot s;
    s.locations = {{SetupApp::deviceHub, "/Apps/DeviceHub.app"},
                   {SetupApp::chrome, "/Apps/Chrome.app"},
                   {SetupApp::webkit, "/cache/webkit-2100/Playwright.app"}};
    s.installed = {SetupApp::deviceHub, SetupApp::chrome, SetupApp::webkit};
    s.allowed = {SetupApp::chrome};
    s.targeted = targeted;
    return s;
}

} // namespace

// Also covers the empty snapshot, which gives an empty list, and equality, which has to take
// targeted into account.
TEST(AccessSnapshot, AppsInCatalogueOrder) {
    EXPECT_EQ(snapshot(true).apps(),
              (std::vector<SetupApp>{SetupApp::deviceHub, SetupApp::chrome, SetupApp::webkit}));
    EXPECT_TRUE(AccessSnapshot{}.apps().empty());
    EXPECT_NE(snapshot(true), snapshot(false));
}

TEST(AccessSnapshot, RegisterMissing) {
    // ids is what the request names and known what the system has already registered. registered
    // and asked are the expected calls, in their order.
    struct Row {
        const char* name;
        bool targeted;
        std::vector<std::string> ids;
        std::vector<std::string> known;
        std::vector<Path> registered;
        std::vector<std::string> asked;
    };
    // In the first row WebKit is named twice and before Device Hub, yet each is asked about once
    // and Device Hub comes first. Ids are compared by case: "org.webkit.playwright" is not the
    // catalogue's "org.webkit.Playwright" and is ignored.
    const Row rows[] = {
        {"catalogue order, each once",
         true,
         {"org.webkit.Playwright", "com.apple.dt.Devices", "org.webkit.Playwright"},
         {},
         {"/Apps/DeviceHub.app", "/cache/webkit-2100/Playwright.app"},
         {"com.apple.dt.Devices", "org.webkit.Playwright"}},
        {"already known",
         true,
         {"org.webkit.Playwright", "com.apple.dt.Devices"},
         {"com.apple.dt.Devices"},
         {"/cache/webkit-2100/Playwright.app"},
         {"com.apple.dt.Devices", "org.webkit.Playwright"}},
        {"already allowed", true, {"com.google.chrome.for.testing"}, {}, {}, {}},
        {"not installed", true, {"com.apple.iphonesimulator"}, {}, {}, {}},
        {"outside the catalogue", true, {"com.apple.Safari", "org.webkit.playwright"}, {}, {}, {}},
        {"not targeted", false, {"com.apple.dt.Devices"}, {}, {}, {}},
    };
    for (const auto& row : rows) {
        FakeLaunchServices services;
        // The known path differs from the snapshot's location on purpose: any registered copy is
        // enough to skip registration.
        for (const auto& id : row.known)
            services.known[id] = {"/Known.app"};
        std::vector<std::string> asked;
        snapshot(row.targeted)
            .registerMissing(
                row.ids,
                [&](std::string_view id) {
                    // The id arrives as a view, so it is copied into a string that stays valid
                    // after the call.
                    asked.emplace_back(id);
                    // True means that the system knows the app, and registration is then skipped
                    // for it.
                    return !services.applications(id).empty();
                },
                [&](const Path& url) { services.registerApplication(url); });
        EXPECT_EQ(services.registrations, row.registered) << row.name;
        // The system is asked only about apps that would otherwise be registered.
        EXPECT_EQ(asked, row.asked) << row.name;
    }
}

TEST(AccessSnapshot, RegisterMissingNeedsALocation) {
    auto s = snapshot(true);
    s.locations.erase(SetupApp::deviceHub); // inconsistent, but must not register anything made up
    std::vector<Path> registered;
    // The first callback says that the app is unknown, so the missing location is all that can
    // keep it from being registered.
    s.registerMissing(
        {"com.apple.dt.Devices"}, [](std::string_view) { return false; },
        [&](const Path& url) { registered.push_back(url); });
    EXPECT_TRUE(registered.empty());
}
