// The status reply: the native half's keys and the merge into the preview registry's reply.
#include "Bridge/StatusReply.h"

namespace lumaro {

nlohmann::json StatusReply::native(const Native& facts) {
    const bool ready = facts.frame.has_value() && !facts.busy;
    nlohmann::json reply = {
        {"accessibility", facts.access != WindowAccess::none},
        {"watchActive", facts.watchActive},
        {"windowAccess", facts.access.rawValue()},
        {"appAccess",
         {{"deviceHub", facts.deviceHubAccess},
          {"simulator", facts.simulatorAccess},
          {"chromeForTesting", facts.chromeForTestingAccess}}},
        {"routed", facts.routed},
        {"nativeBusy", facts.busy},
        {"nativeReady", ready},
        {"watchKinds", {"testBrowser", "deviceHub", "simulator", "android"}},
        {"deviceHubReady", facts.hubReady},
        {"browserMode", "staged"},
        {"browserReady", ready && facts.browserUsable},
        {"ownPlaywright", facts.ownPlaywright},
    };
    if (ready)
        reply["chromiumArgs"] = facts.frame->chromium();
    return reply;
}

nlohmann::json StatusReply::merge(nlohmann::json preview, const nlohmann::json& native, bool watchEnabled) {
    if (!preview.is_object())
        return preview;
    if (native.is_object())
        for (const auto& [key, value] : native.items())
            preview[key] = value;
    preview["watchEnabled"] = watchEnabled;
    return preview;
}

} // namespace lumaro
