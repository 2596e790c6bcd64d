// One background start of the device hub: launch, prove the new process, place its first window, confirm.
#pragma once

#include "AppLauncher.h"
#include "BundleReader.h"
#include "Inventory/Cancellation.h"
#include "Inventory/DesktopServices.h"
#include "Inventory/Inventory.h"
#include "Lifetime.h"
#include "MainLoop.h"
#include "WatchDestination.h"
#include "WindowKey.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace lumaro {

/// Main thread only. Lives for one run; destroying it drops the run without an answer.
class DeviceHubStart {
public:
    struct Failure {
        std::string message;
        friend bool operator==(const Failure&, const Failure&) = default;
    };
    /// The system refused to launch the hub; the caller answers with its own text.
    struct LaunchRefused {
        friend bool operator==(const LaunchRefused&, const LaunchRefused&) = default;
    };
    /// True when the start moved the window into the area, false when it was there already.
    using Result = std::variant<bool, Failure, LaunchRefused>;

    static constexpr const char* bundleIdentifier = "com.apple.dt.Devices";
    /// The hub's fixed location; Linux has none there.
    static std::filesystem::path url() {
        return "/Applications/Xcode.app/Contents/Applications/DeviceHub.app";
    }

    static constexpr double deadline = 9;
    static constexpr double pause = 0.065;
    static constexpr double stable = 0.4;

    static constexpr const char* unavailable =
        "No foreground app, access missing or DeviceHub already running.";
    static constexpr const char* unverified = "Could not verify a new DeviceHub process. Do not retry.";
    static constexpr const char* unconfirmed =
        "No stable visible DeviceHub window confirmed. App may be running. Do not retry.";
    static constexpr const char* changed = "Focus, access, display or first window changed. Do not retry.";
    static constexpr const char* positionFailed = "Position request failed. Do not retry.";

    /// Every service must outlive the start; `location` is where the hub's bundle is looked for.
    DeviceHubStart(DesktopServices& desktop, MainLoop& loop, AppLauncher& launcher,
                   const BundleReader& bundles, std::filesystem::path location = url());
    ~DeviceHubStart();
    DeviceHubStart(const DeviceHubStart&) = delete;
    DeviceHubStart& operator=(const DeviceHubStart&) = delete;

    /// The hub may be started now: access allows it, the bundle is at the location and none runs.
    bool available() const;
    /// Access allows the hub (the watcher's scope, and the hub's own answer when apps are selected).
    bool accessAllows() const;
    /// The bundle at `location` is the hub's; files only, callable from any thread.
    static bool bundleAt(const BundleReader& bundles, const std::filesystem::path& location);

    /// Starts the hub and places its first window in `on`'s area through `inventory`. `current` answers
    /// the watcher's destination while this start is still wanted. `done` runs once on the main thread.
    void run(WatchDestination on, Inventory& inventory,
             std::function<std::optional<WatchDestination>()> current, Cancellation cancel,
             std::function<void(Result)> done);

    /// Another application was activated, or the watcher restarted, during the start.
    bool interrupted = false;
    /// The hub's first window once seen; kept up to date however the run ends.
    std::optional<WindowKey> first;

private:
    struct Run;

    void pass(std::shared_ptr<Run> run);
    void listed(std::shared_ptr<Run> run, Inventory::ServerList list);
    /// The checks of every pass; false when the desktop changed in any way that ends the start.
    bool guard(const Run& run, const WatchDestination& r) const;
    void sleep(std::shared_ptr<Run> run);
    void finish(const std::shared_ptr<Run>& run, Result result);

    DesktopServices& desktop_;
    MainLoop& loop_;
    AppLauncher& launcher_;
    const BundleReader& bundles_;
    const std::filesystem::path location_;
    std::optional<int> subscription_;
    Lifetime alive_;
};

} // namespace lumaro
