// Discovery of the supported apps in a fixture home and applications folder with fake bundles.
#include "Bundles/PlistBundleReader.h"
#include "Fakes/FakeBundles.h"
#include "Fakes/FakeRunningExecutables.h"
#include "SetupDiscovery.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

using namespace lumaro;
using lumaro::test::makeBundle;
using lumaro::test::TempDir;
using lumaro::test::writeScript;
using lumaro::test::writeText;
namespace fs = std::filesystem;

namespace {

// Builds fake bundles and scripts in a temporary home, applications folder and browser cache, runs
// SetupDiscovery::scan over them and compares the snapshot with the paths expected. In the main
// table a row first prepares its files, then may name registered bundles, and last computes the
// expected locations from the same fixture. Each row gets a new fixture, so files from one cannot
// affect another. Further tests cover a linked applications folder, the Android emulator and the
// question of which apps are allowed.
constexpr const char* chromeId = "com.google.chrome.for.testing";
constexpr const char* chromeExe = "Google Chrome for Testing";
constexpr const char* webkitId = "org.webkit.Playwright";

/// A home and an applications folder below a temporary folder without symbolic links in its path.
struct Fixture {
    // The members below are initialised from one another in declaration order, so dir must stay
    // first and root must stay ahead of home and apps.
    TempDir dir;
    // Canonical because a scan through a linked applications folder finds nothing; a temporary
    // folder that itself lies behind a link would make the expected bundles vanish.
    fs::path root = fs::canonical(dir.path());
    fs::path home = root / "home";
    fs::path apps = root / "Applications";
    fs::path cache = home / ".cache/ms-playwright";

    // The cache folder is not created here, so rows that write nothing below it also cover a home
    // without a cache.
    Fixture() {
        fs::create_directories(home);
        fs::create_directories(apps);
    }

    /// Chrome for Testing for Linux in the cache: `chrome` in chromium-N/chrome-linux64.
    fs::path chromium(const std::string& folder) const { return cache / folder / "chrome-linux64"; }
    // Returns the chrome-linux64 folder rather than the executable in it, since that folder is the
    // location a snapshot reports. With runnable false the file exists under the right name but is
    // not executable.
    fs::path makeChrome(const std::string& folder, bool runnable = true) const {
        if (runnable)
            writeScript(chromium(folder) / "chrome", "exit 0\n");
        else
            writeText(chromium(folder) / "chrome", "#!/bin/sh\n");
        return chromium(folder);
    }

    // An empty applications path stands for the fixture's own folder. The scan is always targeted
    // and the callback refuses each app, so these snapshots say nothing useful about allowed apps.
    AccessSnapshot scan(const std::vector<fs::path>& registered = {},
                        const std::vector<std::string>& running = {},
                        const fs::path& applications = {}) const {
        const SetupDiscovery discovery{home, applications.empty() ? apps : applications,
                                       std::make_shared<PlistBundleReader>(), cache};
        return discovery.scan(registered, running, true, [](std::string_view) { return false; });
    }
};

std::map<SetupApp, fs::path> locations(const AccessSnapshot& snapshot) {
    return snapshot.locations;
}

} // namespace

TEST(SetupDiscovery, WhereEachAppIsFound) {
    struct Row {
        const char* name;
        std::function<void(Fixture&)> prepare;
        // A function rather than a value, because the paths are known only once the row's
        // temporary folder exists.
        std::function<std::map<SetupApp, fs::path>(const Fixture&)> expected;
        // Null means that the row registers no bundles; the loop then passes an empty list.
        std::vector<fs::path> (*registered)(const Fixture&) = nullptr;
    };
    const Row rows[] = {
        {"newest chromium folder",
         [](Fixture& f) {
             f.makeChrome("chromium-1190");
             f.makeChrome("chromium-1200");
             // Folder numbers are compared as numbers: 1200 beats 999, although as text "999"
             // would sort last.
             f.makeChrome("chromium-999");
             // Has the highest number but holds only a Mac bundle, without chrome-linux64/chrome,
             // so it must not hide the usable 1200.
             makeBundle(f.cache / "chromium-2000/chrome-mac-arm64/Google Chrome for Testing.app", chromeId,
                        chromeExe);
             makeBundle(f.cache / "webkit-2100/Playwright.app", webkitId, "Playwright");
             fs::create_directories(f.cache / "ffmpeg-1011");
         },
         [](const Fixture& f) {
             return std::map<SetupApp, fs::path>{{SetupApp::chrome, f.chromium("chromium-1200")},
                                                 {SetupApp::webkit, f.cache / "webkit-2100/Playwright.app"}};
         }},
        {"broken newest copies: the older folder",
         [](Fixture& f) {
             // Two ways for a newer copy to be unusable: in 1300 the file is not executable, in
             // 1200 a folder has the executable's name. The search goes on down to 1190 instead of
             // giving up at the highest number.
             f.makeChrome("chromium-1300", false);
             fs::create_directories(f.chromium("chromium-1200") / "chrome");
             f.makeChrome("chromium-1190");
         },
         [](const Fixture& f) {
             return std::map<SetupApp, fs::path>{{SetupApp::chrome, f.chromium("chromium-1190")}};
         }},
        {"cache copy wins over the applications folder",
         [](Fixture& f) {
             f.makeChrome("chromium-1200");
             makeBundle(f.apps / "Google Chrome for Testing.app", chromeId, chromeExe);
         },
         [](const Fixture& f) {
             return std::map<SetupApp, fs::path>{{SetupApp::chrome, f.chromium("chromium-1200")}};
         }},
        {"cache copy without its executable: the applications copy",
         [](Fixture& f) {
             // The platform folder exists but is empty, so the cache gives no Chrome. Of the two
             // bundles left, the one in the applications folder wins over the one in the home's
             // own Applications.
             fs::create_directories(f.chromium("chromium-1200"));
             makeBundle(f.apps / "Google Chrome for Testing.app", chromeId, chromeExe);
             makeBundle(f.home / "Applications/Google Chrome for Testing.app", chromeId, chromeExe);
         },
         [](const Fixture& f) {
             return std::map<SetupApp, fs::path>{
                 {SetupApp::chrome, f.apps / "Google Chrome for Testing.app"}};
         }},
        {"cache folders that match neither name",
         [](Fixture& f) {
             // The whole folder name must match, case included: a suffix after the number, an
             // underscore for the hyphen, a capital letter or a letter after the digits each rule
             // the folder out, though its contents are complete.
             f.makeChrome("chromium-1200-beta");
             f.makeChrome("chromium_1200");
             f.makeChrome("Chromium-1200");
             makeBundle(f.cache / "webkit-2100x/Playwright.app", webkitId, "Playwright");
         },
         [](const Fixture&) { return std::map<SetupApp, fs::path>{}; }},
        {"every fixed place, the first simulator place first",
         [](Fixture& f) {
             makeBundle(f.apps / "Xcode.app/Contents/Applications/DeviceHub.app", "com.apple.dt.Devices",
                        "DeviceHub");
             makeBundle(f.apps / "Xcode.app/Contents/Developer/Applications/Simulator.app",
                        "com.apple.iphonesimulator", "Simulator");
             // A second valid simulator; the copy inside Xcode.app is looked at earlier and keeps
             // its place in the result.
             makeBundle(f.apps / "Simulator.app", "com.apple.iphonesimulator", "Simulator");
             makeBundle(f.home / "Applications/Google Chrome for Testing.app", chromeId, chromeExe);
         },
         [](const Fixture& f) {
             return std::map<SetupApp, fs::path>{
                 {SetupApp::deviceHub, f.apps / "Xcode.app/Contents/Applications/DeviceHub.app"},
                 {SetupApp::simulator, f.apps / "Xcode.app/Contents/Developer/Applications/Simulator.app"},
                 {SetupApp::chrome, f.home / "Applications/Google Chrome for Testing.app"}};
         }},
        {"a place named after one app holding another app's bundle: the bundle's app, first one wins",
         [](Fixture& f) {
             // The identifier inside the bundle decides the app, not the place. Chrome is found at
             // the WebKit path and the simulator at the DeviceHub path, so the later
             // Simulator.app, which also holds Chrome, comes too late to replace the first find.
             makeBundle(f.cache / "webkit-2100/Playwright.app", chromeId, "Playwright");
             makeBundle(f.apps / "Xcode.app/Contents/Applications/DeviceHub.app", "com.apple.iphonesimulator",
                        "Simulator");
             makeBundle(f.apps / "Simulator.app", chromeId, chromeExe);
         },
         [](const Fixture& f) {
             return std::map<SetupApp, fs::path>{
                 {SetupApp::chrome, f.cache / "webkit-2100/Playwright.app"},
                 {SetupApp::simulator, f.apps / "Xcode.app/Contents/Applications/DeviceHub.app"}};
         }},
        {"registered bundles come before the fixed places, any app each",
         [](Fixture& f) {
             makeBundle(f.root / "elsewhere/Sim.app", "com.apple.iphonesimulator", "Simulator");
             makeBundle(f.root / "elsewhere/Chrome.app", chromeId, chromeExe);
             makeBundle(f.apps / "Simulator.app", "com.apple.iphonesimulator", "Simulator");
             // Carries a valid DeviceHub identifier, but its folder name does not end in .app, so
             // it is passed over even when registered.
             makeBundle(f.root / "elsewhere/NoSuffix", "com.apple.dt.Devices", "DeviceHub");
         },
         [](const Fixture& f) {
             return std::map<SetupApp, fs::path>{{SetupApp::simulator, f.root / "elsewhere/Sim.app"},
                                                 {SetupApp::chrome, f.root / "elsewhere/Chrome.app"}};
         },
         [](const Fixture& f) {
             // The trailing slash on Sim.app/ is deliberate: the expected location has none, and
             // paths that differ in it compare unequal, so the scan has to remove it.
             return std::vector<fs::path>{f.root / "elsewhere/NoSuffix", f.root / "elsewhere/Sim.app/",
                                          f.root / "elsewhere/Chrome.app"};
         }},
        {"Playwright WebKit outside the cache",
         [](Fixture& f) { makeBundle(f.apps / "Playwright.app", webkitId, "Playwright"); },
         [](const Fixture&) { return std::map<SetupApp, fs::path>{}; },
         [](const Fixture& f) { return std::vector<fs::path>{f.apps / "Playwright.app"}; }},
        {"identifier differing only in case",
         [](Fixture& f) {
             // Both bundles are complete and in the right places; one letter of different case in
             // the identifier is enough to leave them out.
             makeBundle(f.cache / "webkit-2100/Playwright.app", "org.webkit.playwright", "Playwright");
             makeBundle(f.apps / "Google Chrome for Testing.app", "com.google.Chrome.for.testing", chromeExe);
         },
         [](const Fixture&) { return std::map<SetupApp, fs::path>{}; }},
        {"an executable that is a folder, a bundle without Info.plist, a binary Info.plist",
         [](Fixture& f) {
             makeBundle(f.apps / "Google Chrome for Testing.app", chromeId, chromeExe);
             // Swaps the executable for a folder of the same name, so a check that the path merely
             // exists would wrongly accept the bundle.
             fs::remove(f.apps / "Google Chrome for Testing.app/Contents/MacOS" / chromeExe);
             fs::create_directories(f.apps / "Google Chrome for Testing.app/Contents/MacOS" / chromeExe);
             makeBundle(f.apps / "Simulator.app", "com.apple.iphonesimulator", "Simulator");
             fs::remove(f.apps / "Simulator.app/Contents/Info.plist");
             makeBundle(f.home / "Applications/Google Chrome for Testing.app", chromeId, chromeExe);
             // Overwrites a good Info.plist with one that starts like a binary property list. The
             // rest of the bundle is complete, so only this file keeps it out.
             writeText(f.home / "Applications/Google Chrome for Testing.app/Contents/Info.plist",
                       std::string("bplist00\xd1\x01\x02", 11));
         },
         [](const Fixture&) { return std::map<SetupApp, fs::path>{}; }},
        {"bundles that are symbolic links",
         [](Fixture& f) {
             // The real targets are all valid, so a link is the only reason to refuse them. The
             // row puts one at each level: the bundle, the chromium folder, its chrome-linux64,
             // the executable, and a registered bundle.
             makeBundle(f.root / "real/Simulator.app", "com.apple.iphonesimulator", "Simulator");
             fs::create_directory_symlink(f.root / "real/Simulator.app", f.apps / "Simulator.app");
             writeScript(f.root / "real/chromium-1200/chrome-linux64/chrome", "exit 0\n");
             // Creating a link does not create its parent folders, so the cache has to exist
             // first.
             fs::create_directories(f.cache);
             fs::create_directory_symlink(f.root / "real/chromium-1200", f.cache / "chromium-1200");
             fs::create_directories(f.cache / "chromium-1100");
             fs::create_directory_symlink(f.root / "real/chromium-1200/chrome-linux64",
                                          f.cache / "chromium-1100/chrome-linux64");
             fs::create_directories(f.chromium("chromium-1000"));
             fs::create_symlink(f.root / "real/chromium-1200/chrome-linux64/chrome",
                                f.chromium("chromium-1000") / "chrome");
             makeBundle(f.root / "real/Chrome.app", chromeId, chromeExe);
             fs::create_directory_symlink(f.root / "real/Chrome.app", f.root / "Link.app");
         },
         [](const Fixture&) { return std::map<SetupApp, fs::path>{}; },
         [](const Fixture& f) { return std::vector<fs::path>{f.root / "Link.app"}; }},
    };
    for (const auto& row : rows) {
        // Made inside the loop, so each row starts with empty folders and its files go away before
        // the next.
        Fixture fixture;
        row.prepare(fixture);
        const auto snapshot =
            fixture.scan(row.registered ? row.registered(fixture) : std::vector<fs::path>{});
        EXPECT_EQ(locations(snapshot), row.expected(fixture)) << row.name;
        // The installed set must hold exactly the apps that have a location, no more and no fewer.
        std::set<SetupApp> keys;
        for (const auto& [app, url] : snapshot.locations)
            keys.insert(app);
        EXPECT_EQ(snapshot.installed, keys) << row.name;
    }
}

// The first scan finds the simulator through the real folder, which shows that the bundle is good;
// the empty result of the second can then come only from the link.
TEST(SetupDiscovery, ApplicationsFolderReachedThroughALink) {
    Fixture fixture;
    makeBundle(fixture.apps / "Simulator.app", "com.apple.iphonesimulator", "Simulator");
    fs::create_directory_symlink(fixture.apps, fixture.root / "AppsLink");
    EXPECT_EQ(fixture.scan().installed, std::set<SetupApp>{SetupApp::simulator});
    EXPECT_TRUE(fixture.scan({}, {}, fixture.root / "AppsLink").installed.empty());
}

TEST(SetupDiscovery, AndroidEmulator) {
    // Lies outside the fixture's home, so in the row that uses it only the list of running
    // programs can give a true result.
    const std::string emulatorPath = "/home/me/Android/Sdk/emulator/emulator";
    struct Row {
        const char* name;
        std::optional<bool> emulatorFile; // nullopt: none; otherwise whether it is executable
        std::vector<std::string> running;
        bool expected;
    };
    // Either sign is enough: an executable file at the SDK's place below home, or a running
    // program whose path is that of the emulator or its qemu process. The names are matched with
    // case, so Qemu-system-x86_64 does not count.
    const Row rows[] = {
        {"nothing", std::nullopt, {}, false},
        {"executable emulator file", true, {}, true},
        {"emulator file not executable", false, {}, false},
        {"running emulator", std::nullopt, {"/usr/bin/bash", emulatorPath}, true},
        {"running emulator process",
         std::nullopt,
         {"/opt/sdk/emulator/qemu/darwin-aarch64/qemu-system-aarch64"},
         true},
        {"running emulator process on Linux",
         std::nullopt,
         {"/home/me/Android/Sdk/emulator/qemu/linux-x86_64/qemu-system-x86_64"},
         true},
        {"running process of another case",
         std::nullopt,
         {"/opt/sdk/emulator/qemu/darwin-x86_64/Qemu-system-x86_64"},
         false},
    };
    for (const auto& row : rows) {
        Fixture fixture;
        const auto emulator = fixture.home / "Android/Sdk/emulator/emulator";
        // Two questions in turn: whether a file is wanted at all, then whether it is executable.
        // With nullopt neither branch runs and the file stays absent.
        if (row.emulatorFile && *row.emulatorFile)
            writeScript(emulator, "exit 0\n");
        else if (row.emulatorFile)
            writeText(emulator, "#!/bin/sh\n");
        const lumaro::test::FakeRunningExecutables processes(row.running);
        EXPECT_EQ(fixture.scan({}, processes.paths()).android, row.expected) << row.name;
    }
}

// The callback would also allow WebKit, but WebKit is not installed, so it must be neither asked
// about nor listed as allowed.
TEST(SetupDiscovery, AllowedIsAskedOnlyAboutInstalledApps) {
    Fixture fixture;
    makeBundle(fixture.apps / "Simulator.app", "com.apple.iphonesimulator", "Simulator");
    makeBundle(fixture.apps / "Google Chrome for Testing.app", chromeId, chromeExe);
    std::vector<std::string> asked;
    for (bool targeted : {true, false}) {
        // The list outlives each pass, so without clearing, the second would also hold the first
        // one's questions.
        asked.clear();
        const SetupDiscovery discovery{fixture.home, fixture.apps, std::make_shared<PlistBundleReader>(),
                                       fixture.cache};
        const auto snapshot = discovery.scan({}, {}, targeted, [&](std::string_view id) {
            asked.emplace_back(id);
            return id == chromeId || id == webkitId;
        });
        // Pins the order too: the simulator comes before Chrome, as in the catalogue.
        EXPECT_EQ(asked, (std::vector<std::string>{"com.apple.iphonesimulator", chromeId}));
        EXPECT_EQ(snapshot.allowed, std::set<SetupApp>{SetupApp::chrome});
        EXPECT_EQ(snapshot.targeted, targeted);
        // The simulator is listed although the callback refused it: apps() follows what is
        // installed, not what is allowed.
        EXPECT_EQ(snapshot.apps(), (std::vector<SetupApp>{SetupApp::simulator, SetupApp::chrome}));
    }
}
