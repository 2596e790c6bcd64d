// The test apps whose window access the access window helps to grant, in the order every list shows them.
#include "SetupApp.h"

namespace lumaro {

std::optional<SetupApp> SetupApp::fromRawValue(std::string_view raw) {
    for (SetupApp app : allCases())
        if (app.rawValue() == raw)
            return app;
    return std::nullopt;
}

std::string_view SetupApp::rawValue() const {
    switch (value_) {
    case deviceHub:
        return "com.apple.dt.Devices";
    case simulator:
        return "com.apple.iphonesimulator";
    case chrome:
        return "com.google.chrome.for.testing";
    case webkit:
        return "org.webkit.Playwright";
    }
    return {};
}

std::string_view SetupApp::name() const {
    switch (value_) {
    case deviceHub:
        return "DeviceHub";
    case simulator:
        return "iPhone Simulator";
    case chrome:
        return "Google Chrome for Testing";
    case webkit:
        return "Playwright WebKit";
    }
    return {};
}

} // namespace lumaro
