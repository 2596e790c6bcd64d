// The status reply: the preview registry's answer merged with the native status and the routing switch.
#include "Bridge/StatusReply.h"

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

} // namespace lumaro
