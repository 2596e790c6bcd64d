// Accessibility trust on X11, which has no per-client permission for other clients' windows.
#include "Posix/LinuxAccessTrust.h"

namespace lumaro {

bool LinuxAccessTrust::processTrusted() const {
    return true;
}

// X11 grants no trust per application, so every target counts as granted.
bool LinuxAccessTrust::trusted(std::string_view) const {
    return true;
}

// There is nothing to ask the user for.
void LinuxAccessTrust::prompt(const TrustPrompt&) const {}

} // namespace lumaro
