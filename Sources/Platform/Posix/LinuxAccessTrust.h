// Accessibility trust on a Linux X11 desktop: every client may read and move every window.
#pragma once

#include "AccessTrust.h"

namespace lumaro {

class LinuxAccessTrust final : public AccessTrust {
public:
    bool processTrusted() const override;
    bool trusted(std::string_view target) const override;
    void prompt(const TrustPrompt& options) const override;
};

} // namespace lumaro
