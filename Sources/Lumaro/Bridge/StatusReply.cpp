// The status reply: the native half's keys and the merge into the preview registry's reply.
#include "Bridge/StatusReply.h"

namespace lumaro {

nlohmann::json StatusReply::native(const Native& facts) {
    const bool ready = facts.frame.has_value() && !facts.busy;
    nlohmann::json reply(nlohmann::json::value_t::object);
    auto& keys = reply.get_ref<nlohmann::json::object_t&>();
    keys.emplace("accessibility", facts.access != WindowAccess::none);
    keys.emplace("watchActive", facts.watchActive);
    keys.emplace("windowAccess", facts.access.rawValue());
    nlohmann::json apps(nlohmann::json::value_t::object);
    apps.emplace("deviceHub", facts.deviceHubAccess);
    apps.emplace("simulator", facts.simulatorAccess);
    apps.emplace("chromeForTesting", facts.chromeForTestingAccess);
    keys.emplace("appAccess", std::move(apps));
    keys.emplace("routed", facts.routed);
    keys.emplace("nativeBusy", facts.busy);
    keys.emplace("nativeReady", ready);
    static const nlohmann::json kinds = {"testBrowser", "deviceHub", "simulator", "android"};
    keys.emplace("watchKinds", kinds);
    if (ready)
        keys.emplace("chromiumArgs", facts.frame->chromium());
    keys.emplace("deviceHubReady", facts.hubReady);
    keys.emplace("browserMode", "staged");
    keys.emplace("browserReady", ready && facts.browserUsable);
    keys.emplace("ownPlaywright", facts.ownPlaywright);
    return reply;
}

nlohmann::json StatusReply::merge(nlohmann::json preview, nlohmann::json native, bool watchEnabled) {
    if (!preview.is_object())
        return preview;
    if (native.is_object()) {
        auto& into = preview.get_ref<nlohmann::json::object_t&>();
        auto& from = native.get_ref<nlohmann::json::object_t&>();
        for (auto& [key, value] : from)
            if (const auto clash = into.find(key); clash != into.end())
                clash->second = std::move(value);
        // Moves the members over without copying them; those of a clash stay behind.
        into.merge(from);
    }
    preview["watchEnabled"] = watchEnabled;
    return preview;
}

} // namespace lumaro
