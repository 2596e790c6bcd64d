// Starts the application of the bundle the connector lives in, and asks its instance lock whether it runs.
#pragma once

#include "AppStarter.h"

#include <filesystem>

namespace lumaro::mcp {

class BundleStarter : public AppStarter {
public:
    BundleStarter(std::filesystem::path bundle, std::filesystem::path lockPath)
        : bundle_(std::move(bundle)), lockPath_(std::move(lockPath)) {}

    bool running() const override;
    bool start() override;

private:
    std::filesystem::path bundle_;
    std::filesystem::path lockPath_;
};

} // namespace lumaro::mcp
