// The desktop services that reading and moving other applications' windows needs, and the scope inputs.
#pragma once

#include "AccessTrust.h"
#include "Accessibility.h"
#include "Pointer.h"
#include "RunningApps.h"
#include "SystemVersionSource.h"
#include "WindowAccess.h"
#include "WindowServer.h"

#include <optional>
#include <string>
#include <vector>

namespace lumaro {

/// Every service must outlive its users and be callable from any thread.
struct DesktopServices {
    WindowServer& windows;
    Accessibility& accessibility;
    RunningApps& apps;
    const AccessTrust& trust;
    const SystemVersionSource& system;
    /// The process's command line, for "--without-access".
    std::vector<std::string> arguments;
    /// The pointer, for the window test's observation; nothing where it cannot be read.
    const Pointer* pointer = nullptr;

    /// The accessibility scope in force now.
    WindowAccess scope() const { return WindowAccess::current(arguments, trust, system); }
    /// The per-app decision of `scope` for a bundle identifier.
    bool allows(WindowAccess scope, const std::optional<std::string>& bundle) const {
        return scope.allows(bundle, trust, system);
    }
};

} // namespace lumaro
