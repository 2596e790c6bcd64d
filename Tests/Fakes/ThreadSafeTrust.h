// Accessibility trust and system version for tests that read them from a worker and the main thread.
#pragma once

#include "AccessTrust.h"
#include "SystemVersionSource.h"

#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace lumaro::test {

class ThreadSafeTrust final : public AccessTrust, public SystemVersionSource {
public:
    /// Trusted for every application (before per-app trust).
    void all() { set(true, {26, 5, 0}, {}); }
    /// Trusted only for `granted` (per-app trust).
    void selected(std::set<std::string, std::less<>> granted) { set(true, {27, 3, 0}, std::move(granted)); }
    void none() { set(false, {26, 5, 0}, {}); }

    bool processTrusted() const override {
        std::lock_guard lock(mutex_);
        return process_;
    }
    bool trusted(std::string_view target) const override {
        std::lock_guard lock(mutex_);
        return granted_.contains(target);
    }
    void prompt(const TrustPrompt&) const override {}
    SystemVersion version() const override {
        std::lock_guard lock(mutex_);
        return version_;
    }

private:
    void set(bool process, SystemVersion version, std::set<std::string, std::less<>> granted) {
        std::lock_guard lock(mutex_);
        process_ = process;
        version_ = version;
        granted_ = std::move(granted);
    }

    mutable std::mutex mutex_;
    bool process_ = true;
    SystemVersion version_{26, 5, 0};
    std::set<std::string, std::less<>> granted_;
};

} // namespace lumaro::test
