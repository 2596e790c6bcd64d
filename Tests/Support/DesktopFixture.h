// An in-memory desktop with trust and a virtual-time main loop, bundled as the services an inventory takes.
#pragma once

#include "Fakes/FakeDesktop.h"
#include "Fakes/FakeMainLoop.h"
#include "Fakes/ThreadSafeTrust.h"
#include "Inventory/DesktopServices.h"

namespace lumaro::test {

struct DesktopFixture {
    FakeDesktop desktop;
    ThreadSafeTrust trust;
    FakeMainLoop loop;
    DesktopServices services{desktop, desktop, desktop, trust, trust, {"Lumaro"}};

    /// A regular application with this executable.
    void app(int32_t pid, std::string name, std::string executable = "/usr/bin/app",
             std::optional<std::string> bundle = std::nullopt) {
        RunningApp a;
        a.pid = pid;
        a.name = std::move(name);
        a.executable = std::move(executable);
        a.bundle = std::move(bundle);
        a.regular = true;
        desktop.addApp(std::move(a));
    }
};

} // namespace lumaro::test
