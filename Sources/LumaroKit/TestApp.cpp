// Recognition of a test application from its bundle identifier and executable path.
#include "TestApp.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace lumaro {

namespace {

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

} // namespace

std::optional<TestApp> TestApp::identify(std::optional<std::string_view> bundle, std::string_view path) {
    if (bundle) {
        std::string lower(*bundle);
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (lower == "com.apple.dt.devices")
            return deviceHub;
        if (lower == "com.apple.iphonesimulator")
            return simulator;
        if (lower == "com.google.chrome.for.testing")
            return browser;
        if (lower == "org.webkit.playwright") {
            if (contains(path, "/ms-playwright/") &&
                endsWith(path, "/Playwright.app/Contents/MacOS/Playwright"))
                return browser;
            return std::nullopt;
        }
        if (lower == "com.google.chrome")
            return std::nullopt;
    }
    const auto slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    constexpr std::array<std::string_view, 5> browsers{"Chromium", "firefox", "MiniBrowser",
                                                       "WebKitTestRunner", "Google Chrome for Testing"};
    if (contains(path, "/ms-playwright/") &&
        std::find(browsers.begin(), browsers.end(), name) != browsers.end())
        return browser;
    if (endsWith(path, "/emulator/emulator"))
        return android;
    if (contains(path, "/emulator/qemu/darwin-") &&
        (name == "qemu-system-aarch64" || name == "qemu-system-x86_64"))
        return android;
    return std::nullopt;
}

} // namespace lumaro
