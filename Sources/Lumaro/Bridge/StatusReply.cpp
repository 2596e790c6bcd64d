// The status reply: the preview registry's answer merged with the native status and the routing switch.
#include "Bridge/StatusReply.h"

namespace lumaro {

std::string StatusReply::merge(const std::string& preview, const nlohmann::json& native, bool watchEnabled) {
    nlohmann::json reply = nlohmann::json::parse(preview, nullptr, false);
    if (reply.is_discarded() || !reply.is_object())
        return preview;
    if (native.is_object())
        for (const auto& [key, value] : native.items())
            reply[key] = value;
    reply["watchEnabled"] = watchEnabled;
    try {
        return reply.dump();
    } catch (const nlohmann::json::exception&) {
        return preview;
    }
}

} // namespace lumaro
