// The reply to a preview request, made from plain values.
#include "PreviewReply.h"

#include <algorithm>

namespace lumaro {

nlohmann::json PreviewReply::make(const std::optional<std::string>& reason, const AgentRequest& request,
                                  const std::optional<std::string>& label,
                                  const std::optional<Monitor>& monitor, bool busy, bool check,
                                  const std::vector<Shown>& shown) {
    const auto own = std::ranges::find_if(
        shown, [&](const Shown& p) { return p.session == request.session && p.agent == request.agent; });
    const bool ownWindow = own != shown.end();
    const bool ready =
        monitor && !busy &&
        (ownWindow || !AgentRequest::slots(*monitor, static_cast<int>(shown.size()) + 1).empty());

    nlohmann::json reply = {{"ok", !reason},
                            {"agent", AgentRequest::rawValue(request.agent)},
                            {"display", label.value_or("")},
                            {"ready", ready},
                            {"ownWindow", ownWindow},
                            {"activePreviews", shown.size()},
                            {"mode", check ? "offscreen" : "live"},
                            {"expiresAfterSeconds", static_cast<int>(lifetime)}};
    if (reason)
        reply["reason"] = *reason;
    if (ownWindow && monitor) {
        const bool overlap = std::ranges::any_of(shown, [&](const Shown& other) {
            return other.session != request.session && other.frame.intersects(own->frame);
        });
        reply["onTarget"] = monitor->visible.contains(own->frame);
        reply["nonActivating"] = own->ignoresMouse;
        reply["visible"] = own->visible;
        reply["overlap"] = overlap;
    }
    return reply;
}

} // namespace lumaro
