// Opens app bundles as children of ours in process groups of their own, reaped when they end.
#pragma once

#include "AppLauncher.h"
#include "BundleReader.h"

#include <map>
#include <memory>
#include <mutex>

namespace lumaro {

/// Nothing of the launch waits for the application; a thread a child waits for its end and reaps it.
class PosixAppLauncher final : public AppLauncher {
public:
    /// `bundles` names each bundle's executable and must outlive the launcher.
    explicit PosixAppLauncher(const BundleReader& bundles) : bundles_(bundles) {}

    /// Standard streams on /dev/null, no other descriptor, default signal handling, our environment.
    /// Nothing here raises or focuses it; whether its first window takes the focus is up to the app and
    /// the window manager (openbox leaves a window with _NET_WM_USER_TIME 0 unfocused).
    std::optional<std::int32_t> open(const std::filesystem::path& bundle) override;
    void terminate(std::int32_t pid) override;
    double now() const override;

private:
    /// Children not yet reaped; shared with their reaper threads, which may outlive the launcher.
    struct Children {
        std::mutex mutex;
        std::map<std::int32_t, bool> running;
    };

    const BundleReader& bundles_;
    std::shared_ptr<Children> children_ = std::make_shared<Children>();
};

} // namespace lumaro
