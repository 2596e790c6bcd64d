// The status reply (the preview registry's part, the native part and the routing switch), written as text.
#pragma once

#include "AgentRequest.h"
#include "Bridge/AgentLine.h"
#include "Bridge/StatusMemo.h"
#include "Bridge/StatusSnapshot.h"
#include "Monitor.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumaro {

/// Pure functions of their arguments, callable from any thread: the main thread's replies and the bridge's
/// own status answers are made by the same code.
struct StatusReply {
    /// The reason when a session's preview belongs to another agent.
    static constexpr const char* wrongOwner = "Wrong owner.";

    /// Merges `native` into the preview reply (the native value wins a clash) and sets "watchEnabled".
    /// A preview reply that is not a JSON object comes back unchanged.
    static nlohmann::json merge(nlohmann::json preview, const nlohmann::json& native, bool watchEnabled);

    /// The preview registry's reply to `request` (of any operation), failed with `reason` when given.
    static nlohmann::json previews(const std::optional<std::string>& reason, const AgentRequest& request,
                                   const std::optional<std::string>& label,
                                   const std::optional<Monitor>& monitor, bool busy, bool check,
                                   const std::vector<StatusSnapshot::Preview>& shown);

    /// The native half of a status reply; `ownPlaywright` says whether the requester's leased browser runs.
    /// Takes in the file-system changes so far, then reads those facts only where the reply depends on them.
    static nlohmann::json native(const StatusSnapshot::Native& facts, bool check, bool ownPlaywright);

    /// The whole status reply to `request` as JSON text, written as the JSON library writes it; previews
    /// on a display other than the AI display count as closed, as the request closes them.
    static std::string text(const StatusSnapshot& snapshot, const AgentRequest& request, bool ownPlaywright);
    /// The same with "deviceHubReady" and the browser cache's answer given instead of read (nothing where
    /// the reply does not read it).
    static std::string text(const StatusSnapshot& snapshot, const AgentRequest& request, bool ownPlaywright,
                            bool hubReady, std::optional<bool> browserInstalled);
    /// The same reply as a value, after taking in the file-system changes so far.
    static nlohmann::json of(const StatusSnapshot& snapshot, const AgentRequest& request, bool ownPlaywright);

    /// The reply text the bridge's thread gives itself: to a status request from `peer`, unless that
    /// requester holds a staged browser's lease (whether the browser still runs only the main thread can
    /// tell) or the device hub is installed and its conditions hold (whether it runs, likewise). Takes in
    /// the file-system changes so far and reads files only, never the window server.
    static std::optional<std::string> direct(const StatusSnapshot& snapshot, const AgentRequest& request,
                                             std::int32_t peer);
    /// The same for a line as read, after taking in the file-system changes so far: a line `memo` already
    /// answered under this snapshot gets that text again without being decoded or written anew, as long as
    /// no lease is held and the file-system facts read the same.
    static std::optional<std::string> direct(const std::shared_ptr<const StatusSnapshot>& snapshot,
                                             const AgentLine& line, std::int32_t peer, StatusMemo& memo);
};

} // namespace lumaro
