// The reply to a preview request (status, text, web or close): its keys, its reasons and a preview's life.
#pragma once

#include "AgentRequest.h"
#include "Monitor.h"
#include "Rect.h"
#include "Uuid.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace lumaro {

struct PreviewReply {
    /// One live preview panel as the reply sees it.
    struct Shown {
        Uuid session;
        AgentRequest::Agent agent = AgentRequest::Agent::codex;
        Rect frame;
        bool ignoresMouse = false;
        bool visible = false;
    };

    /// The reason when a session's preview belongs to another agent.
    static constexpr const char* wrongOwner = "Wrong owner.";
    /// Seconds a preview lives after its session's last text or web request.
    static constexpr double lifetime = 900;

    /// The reply to `request`, failed with `reason` when given; `monitor` is the AI display (labelled
    /// `label`) and `shown` the live previews, oldest first.
    static nlohmann::json make(const std::optional<std::string>& reason, const AgentRequest& request,
                               const std::optional<std::string>& label, const std::optional<Monitor>& monitor,
                               bool busy, bool check, const std::vector<Shown>& shown);
};

} // namespace lumaro
