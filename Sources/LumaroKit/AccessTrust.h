// The platform's accessibility trust: may this process read and move other applications' windows.
#pragma once

#include "TrustPrompt.h"

#include <string_view>

namespace lumaro {

class AccessTrust {
public:
    virtual ~AccessTrust() = default;

    /// The target that stands for every application at once; no bundle identifier can take this form.
    static constexpr std::string_view allApplications = "*";

    /// The process's trust without naming an application.
    virtual bool processTrusted() const = 0;
    /// The non-prompting trust check for one target: a bundle identifier or `allApplications`. Only asked
    /// where the system grants trust per application.
    virtual bool trusted(std::string_view target) const = 0;
    /// The prompting trust check that names the given applications; its answer is not used, the caller
    /// checks again on its own. Const: it asks the system and keeps nothing here.
    virtual void prompt(const TrustPrompt& options) const = 0;
};

} // namespace lumaro
