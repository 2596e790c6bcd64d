// The status reply: the preview registry's reply with the native half and the routing switch added.
#pragma once

#include "NativeFrame.h"
#include "WindowAccess.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace lumaro {

/// Pure functions of plain values, made and used on the main thread.
struct StatusReply {
    /// What the native half of a status reply says, read for one requester at one moment.
    struct Native {
        WindowAccess access = WindowAccess::none;
        bool deviceHubAccess = false;
        bool simulatorAccess = false;
        bool chromeForTestingAccess = false;
        bool watchActive = false;
        int routed = 0;
        bool busy = false;
        /// Where native windows go; nothing while none can be placed.
        std::optional<NativeFrame> frame;
        /// The device hub could be started now.
        bool hubReady = false;
        /// A staged browser can be started: the Playwright cache holds a usable one (always in check mode).
        bool browserUsable = false;
        /// The requester's own staged browser runs.
        bool ownPlaywright = false;
    };

    /// Adds the native half's keys and "watchEnabled" to the preview reply `reply` in place, replacing
    /// keys of the same name. A reply that is not a JSON object is left as it is.
    static void add(nlohmann::json& reply, const Native& facts, bool watchEnabled);
};

} // namespace lumaro
