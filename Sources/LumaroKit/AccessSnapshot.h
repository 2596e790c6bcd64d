// One discovery result: which supported apps are installed, where, and which of them Lumaro may handle.
#pragma once

#include "SetupApp.h"

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro {

struct AccessSnapshot {
    /// Always exactly the keys of `locations`.
    std::set<SetupApp> installed;
    /// The installed apps whose windows may be handled; a subset of `installed`.
    std::set<SetupApp> allowed;
    /// The accepted bundle of each installed app.
    std::map<SetupApp, std::filesystem::path> locations;
    bool android = false;
    /// Access can be requested per app.
    bool targeted = false;

    /// The installed apps in catalogue order.
    std::vector<SetupApp> apps() const;
    /// Installed but not allowed.
    bool missing(SetupApp app) const { return installed.contains(app) && !allowed.contains(app); }

    /// Hands `registerBundle` the bundle of each app named in `ids` that still lacks access on a targeted
    /// snapshot and that `known` says the system does not know yet; catalogue order, each app once.
    void registerMissing(const std::vector<std::string>& ids,
                         const std::function<bool(std::string_view)>& known,
                         const std::function<void(const std::filesystem::path&)>& registerBundle) const;

    friend bool operator==(const AccessSnapshot&, const AccessSnapshot&) = default;
};

} // namespace lumaro
