// What an observation of the window test reads: the desktop's services and this application's identity.
#pragma once

#include "DisplaySource.h"
#include "Pointer.h"
#include "RunningApps.h"
#include "SelfTest/KeyWindows.h"
#include "WindowServer.h"

#include <cstdint>

namespace lumaro {

/// Every service must outlive the observations made from it.
struct ObservationSources {
    RunningApps& apps;
    /// Nothing when the pointer cannot be read at all.
    const Pointer* pointer;
    const WindowServer& windows;
    const DisplaySource& displays;
    KeyWindows& keys;
    /// This application's process id: it is active when it owns the focus.
    int32_t self;
};

} // namespace lumaro
