// What the native operations need beyond the desktop: launching apps, bundles, adapters and their limits.
#pragma once

#include "AppLauncher.h"
#include "BundleReader.h"
#include "LaunchServices.h"
#include "Native/DeviceHubStart.h"
#include "Native/ScriptAdapter.h"
#include "ProcessRunner.h"

#include <chrono>
#include <filesystem>

namespace lumaro {

/// Every service must outlive the native windows that use it.
struct NativeServices {
    AppLauncher& launcher;
    const BundleReader& bundles;
    /// Where an application is found by its bundle identifier.
    const LaunchServices& applications;
    const ProcessRunner& runner;
    /// The application bundle's Contents/Resources, which holds NativeScripts.
    std::filesystem::path resources;
    /// Where the device hub is looked for.
    std::filesystem::path deviceHub = DeviceHubStart::url();
    std::chrono::milliseconds adapterLimit = ScriptAdapter::limit;
    /// How long an application opened for an adapter may take to show its first window.
    double launchLimit = 10;
};

} // namespace lumaro
