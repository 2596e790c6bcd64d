// The status reply: the preview registry's answer merged with the native status and the routing switch.
#include "Bridge/StatusReply.h"

#include "Preview/AgentWindows.h"

#include <algorithm>

namespace lumaro {

nlohmann::json StatusReply::merge(nlohmann::json preview, const nlohmann::json& native, bool watchEnabled) {
    if (!preview.is_object())
        return preview;
    if (native.is_object())
        for (const auto& [key, value] : native.items())
            preview[key] = value;
    preview["watchEnabled"] = watchEnabled;
    return preview;
}

nlohmann::json StatusReply::previews(const std::optional<std::string>& reason, const AgentRequest& request,
                                     const std::optional<std::string>& label,
                                     const std::optional<Monitor>& monitor, bool busy, bool check,
                                     const std::vector<StatusSnapshot::Preview>& shown) {
    const auto own = std::ranges::find_if(shown, [&](const StatusSnapshot::Preview& p) {
        return p.session == request.session && p.agent == request.agent;
    });
    const bool ownWindow = own != shown.end();
    const bool ready =
        monitor && !busy &&
        (ownWindow || !AgentRequest::slots(*monitor, static_cast<int>(shown.size()) + 1).empty());

    nlohmann::json reply = {
        {"ok", !reason},
        {"agent", AgentRequest::rawValue(request.agent)},
        {"display", label.value_or("")},
        {"ready", ready},
        {"ownWindow", ownWindow},
        {"activePreviews", shown.size()},
        {"mode", check ? "offscreen" : "live"},
        {"expiresAfterSeconds", static_cast<int>(AgentWindows::lifetime)},
    };
    if (reason)
        reply["reason"] = *reason;
    if (ownWindow && monitor) {
        bool overlap = false;
        for (const StatusSnapshot::Preview& other : shown)
            if (other.session != request.session && other.frame.intersects(own->frame))
                overlap = true;
        reply["onTarget"] = monitor->visible.contains(own->frame);
        reply["nonActivating"] = own->ignoresMouse;
        reply["visible"] = own->visible;
        reply["overlap"] = overlap;
    }
    return reply;
}

nlohmann::json StatusReply::native(const StatusSnapshot::Native& facts, bool check, bool ownPlaywright) {
    nlohmann::json value;
    value["accessibility"] = facts.access != WindowAccess::none;
    value["watchActive"] = facts.watchActive;
    value["windowAccess"] = facts.access.rawValue();
    value["appAccess"] = {{"deviceHub", facts.deviceHubAccess},
                          {"simulator", facts.simulatorAccess},
                          {"chromeForTesting", facts.chromeForTestingAccess}};
    value["routed"] = facts.routed;
    value["nativeBusy"] = facts.busy;
    const bool ready = facts.frame.has_value() && !facts.busy;
    value["nativeReady"] = ready;
    value["watchKinds"] = {"testBrowser", "deviceHub", "simulator", "android"};
    if (ready)
        value["chromiumArgs"] = facts.frame->chromium();
    value["deviceHubReady"] = facts.hubGate && facts.hubAvailable();
    value["browserMode"] = "staged";
    value["browserReady"] =
        facts.frame.has_value() && !facts.busy && (check || (facts.browsers && facts.browserInstalled()));
    value["ownPlaywright"] = ownPlaywright;
    return value;
}

nlohmann::json StatusReply::of(const StatusSnapshot& snapshot, const AgentRequest& request,
                               bool ownPlaywright) {
    static const std::vector<StatusSnapshot::Preview> none;
    const auto& shown = snapshot.stale() ? none : snapshot.previews;
    const auto session = std::ranges::find_if(
        shown, [&](const StatusSnapshot::Preview& p) { return p.session == request.session; });
    std::optional<std::string> reason;
    if (session != shown.end() && session->agent != request.agent)
        reason = wrongOwner;
    return merge(
        previews(reason, request, snapshot.label, snapshot.monitor, snapshot.busy, snapshot.check, shown),
        native(snapshot.native, snapshot.check, ownPlaywright), snapshot.watchEnabled);
}

std::optional<nlohmann::json> StatusReply::direct(const StatusSnapshot& snapshot, const AgentRequest& request,
                                                  std::int32_t peer) {
    if (request.operation != AgentRequest::Operation::status)
        return std::nullopt;
    const BrowserOwner owner{request.agent, request.session, peer};
    if (std::ranges::find(snapshot.native.leases, owner) != snapshot.native.leases.end())
        return std::nullopt;
    return of(snapshot, request, false);
}

} // namespace lumaro
