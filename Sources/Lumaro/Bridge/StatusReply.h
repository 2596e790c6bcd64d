// The status reply: the preview registry's answer merged with the native status and the routing switch.
#pragma once

#include <nlohmann/json.hpp>

namespace lumaro {

struct StatusReply {
    /// Merges `native` into the preview reply (the native value wins a clash) and sets "watchEnabled".
    /// A preview reply that is not a JSON object comes back unchanged.
    static nlohmann::json merge(nlohmann::json preview, const nlohmann::json& native, bool watchEnabled);
};

} // namespace lumaro
