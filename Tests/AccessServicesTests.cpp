// The access window's discovery from registered and running bundles and the scope, and its trust prompt.
#include "Bundles/PlistBundleReader.h"
#include "Fakes/FakeAccessTrust.h"
#include "Fakes/FakeBundles.h"
#include "Fakes/FakeDesktopShell.h"
#include "Fakes/FakeLaunchServices.h"
#include "Fakes/FakeRunningExecutables.h"
#include "Setup/AccessReport.h"
#include "Setup/AccessServices.h"
#include "Support/ScriptFile.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

using namespace lumaro;
namespace fs = std::filesystem;

namespace {

// Owns the fakes that the services are built on. A test sets their public fields, then calls
// discover(). The members are built in this order, so dir has to stay above root, which is derived
// from it.
struct Fixture {
    test::TempDir dir;
    // Links in the temporary path are resolved once here, so the paths the tests build from root
    // compare equal to resolved ones. The call throws when the folder does not exist.
    fs::path root = fs::canonical(dir.path());
    test::FakeLaunchServices launch;
    test::FakeRunningExecutables executables;
    test::FakeAccessTrust trust;
    test::FakeDesktopShell shell;
    std::vector<std::string> arguments{"Lumaro"};

    // Builds the services anew on each call, so whatever a test put into the fakes and arguments
    // before it counts. The home and Applications folders are created empty, and the cache folder
    // is only named, not created.
    AccessSnapshot discover() {
        fs::create_directories(root / "home");
        fs::create_directories(root / "Applications");
        // The one trust fake fills two parameters, so a test sets the system version and the
        // grants on the same object.
        const AccessServices services{launch,
                                      std::make_shared<PlistBundleReader>(),
                                      executables,
                                      trust,
                                      trust,
                                      shell,
                                      arguments,
                                      root / "home",
                                      root / "Applications",
                                      root / "cache"};
        return services.discover();
    }
};

TEST(AccessServicesTest, RegisteredAndRunningBundlesAreFoundAndAskedPerApp) {
    Fixture f;
    // The bundles lie in Elsewhere and Run, outside the home, Applications and cache folders
    // handed to the services, so only the fakes' lists point to them.
    const fs::path chrome = test::makeBundle(f.root / "Elsewhere/Google Chrome for Testing.app",
                                             "com.google.chrome.for.testing", "Google Chrome for Testing");
    const fs::path simulator =
        test::makeBundle(f.root / "Run/Simulator.app", "com.apple.iphonesimulator", "Simulator");
    test::makeBundle(f.root / "Run/Other.app", "org.example.Other", "Other");
    f.launch.known["com.google.chrome.for.testing"] = {chrome};
    // The running list holds executables, not bundles: discovery has to get from
    // Contents/MacOS/Simulator back to Simulator.app. Other.app is a proper bundle but no
    // supported app, and bash belongs to no bundle, so neither may show up in the result.
    f.executables.list = {(simulator / "Contents/MacOS/Simulator").string(),
                          (f.root / "Run/Other.app/Contents/MacOS/Other").string(), "/usr/bin/bash"};
    f.trust.systemVersion = {27, 3, 0};
    // Only one of the two found apps gets a grant, so the report must show both outcomes: Chrome
    // allowed, the simulator missing.
    f.trust.granted = {"com.google.chrome.for.testing"};

    const AccessSnapshot found = f.discover();
    EXPECT_EQ(found.installed, (std::set<SetupApp>{SetupApp::simulator, SetupApp::chrome}));
    EXPECT_EQ(found.allowed, std::set<SetupApp>{SetupApp::chrome});
    EXPECT_TRUE(found.targeted);
    EXPECT_EQ(AccessReport::text(found), "iPhone Simulator missing\nGoogle Chrome for Testing allowed\n"
                                         "targeted true android false\n");
}

TEST(AccessServicesTest, ChromeForTestingInThePlaywrightCacheIsListed) {
    // The services made as the app and the report make them: the cache is the platform's own.
    Fixture f;
    // Set before the services are built and kept until the test ends, so it holds whether the
    // default cache path is looked up on construction or during discover().
    const test::ScopedEnv cache("XDG_CACHE_HOME", (f.root / "xdg").string());
    const fs::path build = f.root / "xdg/ms-playwright/chromium-1200/chrome-linux64";
    test::writeScript(build / "chrome", "exit 0\n");
    f.trust.systemVersion = {26, 5, 0};
    const AccessServices services{f.launch,
                                  std::make_shared<PlistBundleReader>(),
                                  f.executables,
                                  f.trust,
                                  f.trust,
                                  f.shell,
                                  f.arguments,
                                  f.root / "home",
                                  f.root / "Applications"};

    const AccessSnapshot found = services.discover();
    // The location is the folder that holds the executable, not the executable itself.
    EXPECT_EQ(found.locations, (std::map<SetupApp, fs::path>{{SetupApp::chrome, build}}));
    EXPECT_EQ(AccessReport::text(found), "Google Chrome for Testing allowed\ntargeted false android false\n");
}

TEST(AccessServicesTest, TheScopeDecidesWhatIsAllowed) {
    struct Case {
        const char* name;
        SystemVersion version;
        bool process;
        bool withoutAccess;
        bool allowed;
        bool targeted;
    };
    // The third row differs from the first only in the start argument, which turns allowed from
    // true to false. The fourth keeps the process trusted, yet the app stays without access
    // because there is no grant of its own.
    const std::vector<Case> cases{
        {"one answer for all apps before per-app trust", {26, 5, 0}, true, false, true, false},
        {"no trust", {26, 5, 0}, false, false, false, false},
        {"started without access", {26, 5, 0}, true, true, false, false},
        {"per-app trust without a grant", {27, 3, 0}, true, false, false, true},
    };
    for (const Case& c : cases) {
        // A new fixture for each row keeps the added argument from reaching the next one.
        Fixture f;
        const fs::path simulator =
            test::makeBundle(f.root / "Elsewhere/Simulator.app", "com.apple.iphonesimulator", "Simulator");
        f.launch.known["com.apple.iphonesimulator"] = {simulator};
        f.trust.systemVersion = c.version;
        f.trust.process = c.process;
        if (c.withoutAccess)
            f.arguments.push_back("--without-access");
        const AccessSnapshot found = f.discover();
        EXPECT_EQ(found.installed, std::set<SetupApp>{SetupApp::simulator}) << c.name;
        EXPECT_EQ(found.allowed.contains(SetupApp::simulator), c.allowed) << c.name;
        EXPECT_EQ(found.targeted, c.targeted) << c.name;
    }
}

TEST(AccessServicesTest, ThePromptNamesTheAppsOnlyWherePerAppTrustExists) {
    Fixture f;
    // Clears the recorded prompts first, so each call returns just its own. The result is a copy,
    // so `asked` survives the later calls.
    const auto prompt = [&f](SystemVersion version, std::vector<std::string> ids) {
        f.trust.prompts.clear();
        f.trust.systemVersion = version;
        // No bundle reader is given: prompting has to work without reading bundles.
        const AccessServices services{f.launch, nullptr, f.executables, f.trust, f.trust,
                                      f.shell,  {},      f.root,        f.root};
        services.prompt(ids);
        return f.trust.prompts;
    };
    const std::vector<std::string> ids{"com.google.chrome.for.testing", "org.webkit.Playwright"};
    const auto asked = prompt({27, 3, 0}, ids);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].prompt);
    EXPECT_EQ(asked[0].targets, ids);
    // Nothing is asked in three cases: a version without per-app trust, an identifier that is not
    // a supported app's, and an empty list.
    EXPECT_TRUE(prompt({26, 5, 0}, ids).empty());
    EXPECT_TRUE(prompt({27, 3, 0}, {"org.example.Other"}).empty());
    EXPECT_TRUE(prompt({27, 3, 0}, {}).empty());
}

TEST(AccessReportTest, NoInstalledAppLeavesOnlyTheFlags) {
    AccessSnapshot s;
    s.android = true;
    EXPECT_EQ(AccessReport::text(s), "targeted false android true\n");
}

} // namespace
