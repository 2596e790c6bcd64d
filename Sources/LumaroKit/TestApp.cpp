// Recognition of test applications from bundle identifiers and executable paths.
#include "TestApp.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>

namespace lumaro {

namespace {

// Full Unicode lower case without the user's locale, so a Turkish setting does not change the match.
std::string lowered(const std::string& text) {
    std::string out;
    icu::UnicodeString::fromUTF8(text).toLower(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

std::string_view lastComponent(std::string_view path) {
    while (path.size() > 1 && path.ends_with('/'))
        path.remove_suffix(1);
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

template <std::size_t N> bool oneOf(std::string_view name, const std::array<std::string_view, N>& names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// `chrome` is the executable of Playwright's Chromium and Chrome for Testing builds on Linux.
constexpr std::array<std::string_view, 6> playwrightBrowsers{
    "Chromium", "firefox", "MiniBrowser", "WebKitTestRunner", "Google Chrome for Testing", "chrome"};
constexpr std::array<std::string_view, 2> emulatorEngines{"qemu-system-aarch64", "qemu-system-x86_64"};

} // namespace

std::optional<TestApp> TestApp::identify(const std::optional<std::string>& bundle, std::string_view path) {
    if (bundle) {
        const std::string id = lowered(*bundle);
        if (id == "com.apple.dt.devices")
            return deviceHub;
        if (id == "com.apple.iphonesimulator")
            return simulator;
        if (id == "com.google.chrome.for.testing")
            return browser;
        // Playwright's WebKit shares its identifier with other WebKit builds; only its own download counts.
        if (id == "org.webkit.playwright") {
            if (path.find("/ms-playwright/") != std::string_view::npos &&
                path.ends_with("/Playwright.app/Contents/MacOS/Playwright"))
                return browser;
            return std::nullopt;
        }
        // The user's own Chrome is never a test browser, wherever it lives.
        if (id == "com.google.chrome")
            return std::nullopt;
    }

    const std::string_view name = lastComponent(path);
    if (path.find("/ms-playwright/") != std::string_view::npos && oneOf(name, playwrightBrowsers))
        return browser;
    if (path.ends_with("/emulator/emulator"))
        return android;
    if ((path.find("/emulator/qemu/darwin-") != std::string_view::npos ||
         path.find("/emulator/qemu/linux-") != std::string_view::npos) &&
        oneOf(name, emulatorEngines))
        return android;
    return std::nullopt;
}

} // namespace lumaro
