// An in-memory desktop on the built-in and the external screen, every app trusted, with its own settings.
#pragma once

#include "Fakes/FakeDesktop.h"
#include "Fakes/FakeDisplaySource.h"
#include "Fakes/ThreadSafeTrust.h"
#include "Support/TestSupport.h"
#include "Support/TwoScreens.h"

#include <cstdint>
#include <string>
#include <utility>

namespace lumaro::test {

/// A base for fixtures that run the overview or the controller on fakes.
struct TwoScreenDesktop {
    TwoScreenDesktop() { trust.all(); }

    /// A regular application with this executable.
    void app(int32_t pid, std::string name, std::string executable = "/usr/bin/app") {
        RunningApp a;
        a.pid = pid;
        a.name = std::move(name);
        a.executable = std::move(executable);
        a.regular = true;
        desktop.addApp(std::move(a));
    }

    TempDir home;
    ScopedEnv config{"XDG_CONFIG_HOME", (home / "config").string()};
    FakeDisplaySource displays{{builtin(), external()}};
    FakeDesktop desktop;
    ThreadSafeTrust trust;
};

} // namespace lumaro::test
