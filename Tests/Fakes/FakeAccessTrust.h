// A fake accessibility trust and system version: a version, a trusted set, and a record of what was asked.
#pragma once

#include "AccessTrust.h"
#include "SystemVersionSource.h"

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro::test {

class FakeAccessTrust final : public AccessTrust, public SystemVersionSource {
public:
    SystemVersion systemVersion{26, 5, 0};
    bool process = true;
    /// Targets the per-app check grants; `AccessTrust::allApplications` grants the all-apps check.
    std::set<std::string, std::less<>> granted;

    /// Every target the per-app check was asked for, in order.
    mutable std::vector<std::string> asked;
    /// How often the plain process trust was asked.
    mutable int processAsked = 0;
    mutable std::vector<TrustPrompt> prompts;

    bool processTrusted() const override {
        ++processAsked;
        return process;
    }
    bool trusted(std::string_view target) const override {
        asked.emplace_back(target);
        return granted.contains(target);
    }
    void prompt(const TrustPrompt& options) const override { prompts.push_back(options); }
    SystemVersion version() const override { return systemVersion; }
};

} // namespace lumaro::test
