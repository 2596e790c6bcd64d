// An access window's surroundings for tests: a made-up discovery, a request recorder and fake services.
#pragma once

#include "Fakes/FakeAccessTrust.h"
#include "Fakes/FakeBundleReader.h"
#include "Fakes/FakeDesktopShell.h"
#include "Fakes/FakeLaunchServices.h"
#include "Fakes/FakeMainLoop.h"
#include "Fakes/FakeRunningExecutables.h"
#include "Setup/AccessServices.h"
#include "Setup/AccessWindow.h"

#include <memory>
#include <string>
#include <vector>

namespace lumaro::test {

struct AccessRig {
    /// What the next scan returns; every scan is counted.
    AccessSnapshot next;
    int scans = 0;
    std::vector<std::vector<std::string>> batches;

    FakeMainLoop loop;
    FakeLaunchServices launch;
    FakeDesktopShell shell;
    FakeAccessTrust trust;
    FakeRunningExecutables executables;
    std::shared_ptr<FakeBundleReader> bundles = std::make_shared<FakeBundleReader>();
    AccessServices services{launch, bundles, executables, trust, trust, shell, {"Lumaro"}, "/nonexistent"};

    AccessRig() { trust.systemVersion = {27, 3, 0}; }

    /// Installed chrome, webkit and simulator, none allowed, targeted, each with a location.
    static AccessSnapshot threeMissing() {
        AccessSnapshot s;
        s.installed = {SetupApp::simulator, SetupApp::chrome, SetupApp::webkit};
        s.locations = {{SetupApp::simulator, "/Applications/Simulator.app"},
                       {SetupApp::chrome, "/cache/chromium-1200/Google Chrome for Testing.app"},
                       {SetupApp::webkit, "/cache/webkit-2100/Playwright.app"}};
        s.targeted = true;
        return s;
    }

    std::unique_ptr<AccessWindow> window(bool german = false) {
        return std::make_unique<AccessWindow>(
            german,
            [this] {
                ++scans;
                return next;
            },
            [this](const std::vector<std::string>& ids) { batches.push_back(ids); }, services, loop);
    }
};

} // namespace lumaro::test
