// The command-line switches of the application and the modes they fix for the life of the process.
#include "Core/Switches.h"

#include <algorithm>

namespace lumaro {

Switches Switches::parse(const std::vector<std::string>& arguments) {
    auto has = [&](const char* name) { return std::ranges::find(arguments, name) != arguments.end(); };
    Switches s;
    s.verifyAccess = has("--verify-access");
    s.bridgeCheck = has("--check-bridge");
    s.missing = has("--missing");
    s.checking = has("--verify-displays");
    s.menuCheck = has("--verify-menu");
    s.overviewCheck = has("--verify-overview");
    s.agentLaunch = has("--agent-launch");
    s.withoutAccess = has("--without-access");
    return s;
}

std::string Switches::suite() const {
    const std::string standard = LUMARO_APP_IDENTIFIER;
    if (overviewCheck)
        return standard + ".overview-test";
    if (checking || menuCheck)
        return standard + ".probe";
    return standard;
}

} // namespace lumaro
