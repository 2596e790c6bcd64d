// Opens apps on the in-memory desktop: each open adds a running app for the bundle, on a settable clock.
#pragma once

#include "AppLauncher.h"
#include "Fakes/FakeDesktop.h"

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace lumaro::test {

class FakeAppLauncher final : public AppLauncher {
public:
    explicit FakeAppLauncher(FakeDesktop& desktop) : desktop_(desktop) {}

    /// The bundle identifier each bundle's process reports; bundles not listed report none.
    std::map<std::filesystem::path, std::string> identifiers;
    /// The next process id handed out.
    std::int32_t nextPid = 500;
    /// The clock of launch times.
    double clock = 5000;
    /// Every open is refused.
    bool refuse = false;
    /// The launch time reported instead of the clock's (an existing process handed back).
    std::optional<double> launchedAt;
    /// Runs after each open with the new process id, so a test can give it windows.
    std::function<void(std::int32_t)> opened;

    std::optional<std::int32_t> open(const std::filesystem::path& bundle) override {
        std::lock_guard lock(mutex_);
        opens.push_back(bundle);
        if (refuse)
            return std::nullopt;
        RunningApp app;
        app.pid = nextPid++;
        app.name = bundle.stem().string();
        app.executable = (bundle / "Contents/MacOS" / bundle.stem()).string();
        if (const auto found = identifiers.find(bundle); found != identifiers.end())
            app.bundle = found->second;
        app.bundlePath = bundle.string();
        app.regular = true;
        app.launched = launchedAt.value_or(clock);
        desktop_.addApp(app);
        if (opened)
            opened(app.pid);
        return app.pid;
    }

    void terminate(std::int32_t pid) override {
        std::lock_guard lock(mutex_);
        terminated.push_back(pid);
        desktop_.removeApp(pid);
    }

    double now() const override { return clock; }

    std::vector<std::filesystem::path> opens;
    std::vector<std::int32_t> terminated;

private:
    FakeDesktop& desktop_;
    std::mutex mutex_;
};

} // namespace lumaro::test
