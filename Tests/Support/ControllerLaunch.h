// Starts a controller on an in-memory desktop in the support folder of the current HOME.
#pragma once

#include "Core/Controller.h"
#include "DisplaySource.h"
#include "Fakes/FakeDesktop.h"
#include "Fakes/ThreadSafeTrust.h"
#include "HomeFolder.h"
#include "Posix/InstanceLock.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace lumaro::test {

/// `switches` without the program name; the lock is the one of the bridge mode they choose.
inline std::unique_ptr<Controller> launchController(std::vector<std::string> switches,
                                                    DisplaySource& displays, FakeDesktop& desktop,
                                                    ThreadSafeTrust& trust) {
    switches.insert(switches.begin(), "Lumaro");
    HomeFolder::makeFolders(HomeFolder::support());
    int error = 0;
    const bool check = std::ranges::find(switches, "--check-bridge") != switches.end();
    auto lock = InstanceLock::take(HomeFolder::support() + (check ? "/check.lock" : "/app.lock"), error);
    auto controller =
        std::make_unique<Controller>(switches, displays, std::move(lock), trust, trust,
                                     DesktopServices{desktop, desktop, desktop, trust, trust, switches});
    controller->applicationDidFinishLaunching();
    return controller;
}

} // namespace lumaro::test
