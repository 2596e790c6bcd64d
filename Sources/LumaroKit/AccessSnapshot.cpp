// One discovery result: which supported apps are installed, where, and which of them Lumaro may handle.
#include "AccessSnapshot.h"

#include <algorithm>

namespace lumaro {

// Lists the installed apps and picks those whose bundles still need registering. `apps` walks the
// catalogue rather than the set, which fixes the order, and `registerMissing` filters that list,
// so an identifier repeated in `ids` has no effect.
std::vector<SetupApp> AccessSnapshot::apps() const {
    std::vector<SetupApp> result;
    for (SetupApp app : SetupApp::allCases())
        if (installed.contains(app))
            result.push_back(app);
    return result;
}

void AccessSnapshot::registerMissing(
    const std::vector<std::string>& ids, const std::function<bool(std::string_view)>& known,
    const std::function<void(const std::filesystem::path&)>& registerBundle) const {
    for (SetupApp app : apps()) {
        if (std::find(ids.begin(), ids.end(), app.rawValue()) == ids.end())
            continue;
        if (!missing(app) || !targeted)
            continue;
        const auto location = locations.find(app);
        if (location == locations.end())
            continue;
        // Asked last, so `known` is called only for apps that passed the other tests.
        if (known(app.rawValue()))
            continue;
        registerBundle(location->second);
    }
}

} // namespace lumaro
