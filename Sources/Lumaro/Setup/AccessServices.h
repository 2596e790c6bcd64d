// What the app-access window needs of the system: discovery inputs, the trust prompt and the shell.
#pragma once

#include "AccessSnapshot.h"
#include "AccessTrust.h"
#include "BundleReader.h"
#include "DesktopShell.h"
#include "LaunchServices.h"
#include "Posix/PlaywrightCache.h"
#include "RunningExecutables.h"
#include "SystemVersionSource.h"
#include "WindowAccess.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace lumaro {

/// Every service must outlive the access windows that use it. Main thread only.
struct AccessServices {
    LaunchServices& launch;
    std::shared_ptr<const BundleReader> bundles;
    const RunningExecutables& executables;
    const AccessTrust& trust;
    const SystemVersionSource& system;
    DesktopShell& shell;
    /// The process's command line, for "--without-access".
    std::vector<std::string> arguments;
    std::filesystem::path home;
    /// The system applications folder.
    std::filesystem::path applications = "/Applications";
    /// Playwright's browser cache, where Chrome for Testing usually is; empty: not looked at.
    std::filesystem::path playwrightCache = PlaywrightCache::folder();

    /// A fresh discovery: the registered bundles, the running processes and the scope, read once each.
    AccessSnapshot discover() const;
    /// The access prompt for submitted apps: only where trust is granted per app, and only for apps the
    /// prompt can name. Its answer is not used; the window checks again on its own.
    void prompt(const std::vector<std::string>& bundles) const;
};

} // namespace lumaro
