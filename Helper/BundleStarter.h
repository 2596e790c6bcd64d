// Starts the application of the bundle the connector lives in, and asks its instance lock whether it runs.
#pragma once

#include "AppStarter.h"

#include <string>

namespace lumaro::mcp {

class BundleStarter : public AppStarter {
public:
    BundleStarter(std::string bundle, std::string lockPath)
        : bundle_(std::move(bundle)), lockPath_(std::move(lockPath)) {}

    bool running() const override;
    bool start() override;

private:
    std::string bundle_;
    std::string lockPath_;
};

} // namespace lumaro::mcp
