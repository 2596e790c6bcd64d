// The stable identifier of a display, computed the same way by the app and by scripts.
#pragma once

#include <string>

namespace lumaro {

/// The upper-case name-based UUID (version 5, URL namespace) of "edid:" + manufacturer + ":" + model + ":" +
/// serial when the monitor reports EDID data, otherwise of "name:" + name.
std::string displayUuid(const std::string& manufacturer, const std::string& model, const std::string& serial,
                        const std::string& name);

} // namespace lumaro
