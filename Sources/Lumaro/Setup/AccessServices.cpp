// What the app-access window needs of the system: discovery inputs, the trust prompt and the shell.
#include "Setup/AccessServices.h"

#include "SetupApp.h"
#include "SetupDiscovery.h"

namespace lumaro {

AccessSnapshot AccessServices::discover() const {
    // Linux keeps no list of running applications apart from windows, so every process of the user counts,
    // and a running app's bundle is the *.app folder that holds its executable.
    const std::vector<std::string> running = executables.paths();
    std::vector<std::filesystem::path> registered;
    for (SetupApp app : SetupApp::allCases())
        for (auto& bundle : launch.applications(app.rawValue()))
            registered.push_back(std::move(bundle));
    for (const std::string& executable : running) {
        const auto bundle = BundleReader::bundleHolding(executable);
        if (!bundle || !bundles)
            continue;
        const auto info = bundles->open(*bundle);
        if (info && info->identifier && SetupApp::fromRawValue(*info->identifier))
            registered.push_back(*bundle);
    }
    const WindowAccess scope = WindowAccess::current(arguments, trust, system);
    const SetupDiscovery discovery{home, applications, bundles, playwrightCache};
    return discovery.scan(
        registered, running, WindowAccess::perApp(system.version()),
        [&](std::string_view bundle) { return scope.allows(std::string(bundle), trust, system); });
}

void AccessServices::prompt(const std::vector<std::string>& bundles) const {
    if (!WindowAccess::perApp(system.version()))
        return;
    if (const auto options = WindowAccess::promptOptions(bundles))
        trust.prompt(*options);
}

} // namespace lumaro
