// The supported-app catalogue: order, identifiers and names.
#include "SetupApp.h"

#include <gtest/gtest.h>

using lumaro::SetupApp;

// Pins the catalogue in both directions: position to app, app to identifier and name, and
// identifier back to app. Lookup by identifier must be exact, so near misses give nothing. The
// sizes are asserted first because the loop indexes both lists.
TEST(SetupApp, CatalogueInOrder) {
    struct Row {
        SetupApp app;
        const char* raw;
        const char* name;
    };
    const Row rows[] = {
        {SetupApp::deviceHub, "com.apple.dt.Devices", "DeviceHub"},
        {SetupApp::simulator, "com.apple.iphonesimulator", "iPhone Simulator"},
        {SetupApp::chrome, "com.google.chrome.for.testing", "Google Chrome for Testing"},
        {SetupApp::webkit, "org.webkit.Playwright", "Playwright WebKit"},
    };
    ASSERT_EQ(SetupApp::allCases().size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(SetupApp(SetupApp::allCases()[i]), rows[i].app);
        EXPECT_EQ(rows[i].app.rawValue(), rows[i].raw);
        EXPECT_EQ(rows[i].app.name(), rows[i].name);
        EXPECT_EQ(SetupApp::fromRawValue(rows[i].raw), rows[i].app);
        // Comparing neighbours is enough to prove the whole order; the first row has none before
        // it.
        if (i > 0) {
            EXPECT_LT(rows[i - 1].app, rows[i].app);
        }
    }
}

// Each string is a near miss: other case, a leading space, a missing suffix, empty, or the display
// name.
TEST(SetupApp, OnlyExactIdentifiers) {
    for (const char* raw : {"", "org.webkit.playwright", "com.apple.dt.devices", "COM.APPLE.IPHONESIMULATOR",
                            " com.google.chrome.for.testing", "com.google.chrome", "DeviceHub"})
        EXPECT_FALSE(SetupApp::fromRawValue(raw)) << raw;
}
