// Starts the application of the bundle the connector lives in, and asks its instance lock whether it runs.
#pragma once

#include "AppStarter.h"

#include <string>
#include <vector>

namespace lumaro::mcp {

class BundleStarter : public AppStarter {
public:
    /// `folder` is the support folder, where the app records its display variables.
    BundleStarter(std::string bundle, std::string lockPath, std::string folder)
        : bundle_(std::move(bundle)), lockPath_(std::move(lockPath)), folder_(std::move(folder)) {}

    bool running() const override;
    bool start() override;

    /// The environment the app starts with: ours, and when we have no DISPLAY the session's display
    /// variables from the systemd user manager, else from those the app recorded at its last start.
    std::vector<std::string> environment() const;

private:
    std::string bundle_;
    std::string lockPath_;
    std::string folder_;
};

} // namespace lumaro::mcp
