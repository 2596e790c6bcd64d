// Recognition of test applications by bundle identifier and executable path.
#include "TestApp.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace {

using lumaro::TestApp;

// Checks which test application, if any, is recognised from a bundle identifier and an executable
// path. Each row holds both inputs and the expected answer, and a single test body compares them.
// Many rows come in pairs that differ in one detail, such as letter case, folder or executable
// name, to pin down where a rule stops applying.
struct Case {
    const char* name;
    // Absent and empty are separate inputs; the rows expect both to leave the decision to the
    // path.
    std::optional<std::string> bundle;
    std::string path;
    // nullopt means the application must not be recognised as a test application.
    std::optional<TestApp> expected;
};

// GoogleTest finds this by argument type and uses it to print the parameter, so a failure shows
// the row's name and not a dump of the struct.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class Identify : public testing::TestWithParam<Case> {};

TEST_P(Identify, RecognisesTestApps) {
    const auto& c = GetParam();
    EXPECT_EQ(TestApp::identify(c.bundle, c.path), c.expected);
}

// This path counts only together with its bundle identifier: the same identifier under
// /Applications is not recognised.
const std::string playwrightWebKit =
    "/home/u/Library/Caches/ms-playwright/webkit-2140/Playwright.app/Contents/MacOS/Playwright";
// This path is enough by itself when there is no bundle identifier. Rows that pair it with
// "com.google.chrome" or "org.webkit.Playwright" and expect nothing therefore prove that those
// identifiers settle the answer before the path is considered.
const std::string playwrightChromium =
    "/home/u/Library/Caches/ms-playwright/chromium-1155/chrome-mac/Chromium";

INSTANTIATE_TEST_SUITE_P(
    TestApp, Identify,
    testing::Values(
        Case{"DeviceHubInCapitals", "COM.APPLE.DT.DEVICES",
             "/Applications/Devices.app/Contents/MacOS/Devices", TestApp::deviceHub},
        Case{"DeviceHub", "com.apple.dt.Devices", "/x", TestApp::deviceHub},
        Case{"Simulator", "com.apple.iphonesimulator", "/x/Simulator", TestApp::simulator},
        Case{"ChromeForTesting", "com.google.chrome.for.testing", "/anywhere/Google Chrome for Testing",
             TestApp::browser},
        Case{"PlaywrightWebKitInItsFolder", "org.webkit.Playwright", playwrightWebKit, TestApp::browser},
        Case{"PlaywrightWebKitElsewhere", "org.webkit.Playwright",
             "/Applications/Playwright.app/Contents/MacOS/Playwright", std::nullopt},
        Case{"PlaywrightWebKitSkipsPathRules", "org.webkit.Playwright", playwrightChromium, std::nullopt},
        Case{"PlaywrightWebKitWrongExecutable", "org.webkit.Playwright",
             "/c/ms-playwright/webkit-1/Playwright.app/Contents/MacOS/Playwright2", std::nullopt},
        Case{"UnicodeLowerCase", "org.web\u212Ait.Playwright", playwrightWebKit, TestApp::browser},
        Case{"OrdinaryChromeSkipsPathRules", "com.google.chrome", playwrightChromium, std::nullopt},
        Case{"OrdinaryChromeInAnyCase", "Com.Google.CHROME", "/Applications/Google Chrome.app/x",
             std::nullopt},
        Case{"UnknownBundleFallsBackToPath", "org.chromium.Chromium", playwrightChromium, TestApp::browser},
        Case{"NoBundlePlaywrightChromium", std::nullopt, playwrightChromium, TestApp::browser},
        Case{"NoBundlePlaywrightFirefox", std::nullopt, "/c/ms-playwright/firefox-1/firefox/firefox",
             TestApp::browser},
        Case{"NoBundlePlaywrightChromeForTesting", std::nullopt,
             "/c/ms-playwright/chromium-1/chrome-linux/Google Chrome for Testing", TestApp::browser},
        Case{"PlaywrightNameOutsideItsFolder", std::nullopt, "/opt/chromium/Chromium", std::nullopt},
        Case{"PlaywrightNameInOtherCase", std::nullopt, "/c/ms-playwright/chromium-1/chromium", std::nullopt},
        Case{"NoBundlePlaywrightLinuxChrome", std::nullopt,
             "/c/ms-playwright/chromium-1200/chrome-linux64/chrome", TestApp::browser},
        Case{"FolderNameIsNotExecutableName", std::nullopt,
             "/c/ms-playwright/Chromium/chrome_crashpad_handler", std::nullopt},
        Case{"AndroidEmulator", std::nullopt, "/sdk/emulator/emulator", TestApp::android},
        Case{"AndroidEmulatorCheck", std::nullopt, "/sdk/emulator/emulator-check", std::nullopt},
        Case{"AndroidQemu", std::nullopt, "/sdk/emulator/qemu/darwin-aarch64/qemu-system-aarch64",
             TestApp::android},
        Case{"AndroidQemuIntel", "com.example.qemu", "/sdk/emulator/qemu/darwin-x86_64/qemu-system-x86_64",
             TestApp::android},
        Case{"AndroidQemuNameInOtherCase", std::nullopt,
             "/sdk/emulator/qemu/darwin-aarch64/QEMU-system-aarch64", std::nullopt},
        Case{"AndroidQemuLinux", std::nullopt, "/sdk/emulator/qemu/linux-x86_64/qemu-system-x86_64",
             TestApp::android},
        Case{"AndroidQemuOtherFolder", std::nullopt, "/sdk/emulator/qemu/windows-x86_64/qemu-system-x86_64",
             std::nullopt},
        Case{"EmptyBundleUsesPath", "", "/sdk/emulator/emulator", TestApp::android},
        Case{"Nothing", std::nullopt, "", std::nullopt},
        Case{"OtherApp", "com.apple.Safari", "/Applications/Safari.app/Contents/MacOS/Safari", std::nullopt}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
