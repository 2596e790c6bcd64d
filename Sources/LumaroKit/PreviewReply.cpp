// The reply to a preview request, made from plain values.
#include "PreviewReply.h"

#include <algorithm>

namespace lumaro {

// Looks up the request's own preview by session and agent, derives readiness from it and the
// monitor, then fills one JSON object; the placement keys at the end appear only with both an own
// preview and a monitor.
nlohmann::json PreviewReply::make(const std::optional<std::string>& reason, const AgentRequest& request,
                                  const std::optional<std::string>& label,
                                  const std::optional<Monitor>& monitor, bool busy, bool check,
                                  const std::vector<Shown>& shown) {
    const auto own = std::ranges::find_if(
        shown, [&](const Shown& p) { return p.session == request.session && p.agent == request.agent; });
    const bool ownWindow = own != shown.end();
    // An existing own preview needs no further slot; otherwise there must be room for one more, so
    // with 2 shown the layout is asked for 3.
    const bool ready =
        monitor && !busy &&
        (ownWindow || !AgentRequest::slots(*monitor, static_cast<int>(shown.size()) + 1).empty());

    nlohmann::json reply(nlohmann::json::value_t::object);
    // The reply must already be an object here, since get_ref throws on another type.
    auto& keys = reply.get_ref<nlohmann::json::object_t&>();
    keys.emplace("ok", !reason);
    keys.emplace("agent", AgentRequest::rawValue(request.agent));
    keys.emplace("display", label.value_or(""));
    keys.emplace("ready", ready);
    keys.emplace("ownWindow", ownWindow);
    keys.emplace("activePreviews", shown.size());
    keys.emplace("mode", check ? "offscreen" : "live");
    // The cast makes the JSON number 900 rather than 900.0.
    keys.emplace("expiresAfterSeconds", static_cast<int>(lifetime));
    if (reason)
        keys.emplace("reason", *reason);
    if (ownWindow && monitor) {
        // Edges that merely touch do not count: x ranges 0 to 100 and 100 to 200 give false.
        const bool overlap = std::ranges::any_of(shown, [&](const Shown& other) {
            return other.session != request.session && other.frame.intersects(own->frame);
        });
        keys.emplace("onTarget", monitor->visible.contains(own->frame));
        keys.emplace("nonActivating", own->ignoresMouse);
        keys.emplace("visible", own->visible);
        keys.emplace("overlap", overlap);
    }
    return reply;
}

} // namespace lumaro
