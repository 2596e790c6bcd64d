// The accessibility scope: whether, and for which applications, windows may be read and moved.
#pragma once

#include "AccessTrust.h"
#include "SystemVersion.h"
#include "SystemVersionSource.h"
#include "TrustPrompt.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro {

class WindowAccess {
public:
    enum class Scope {
        /// No trust, or started with "--without-access".
        none,
        /// Trusted, but each application is granted on its own.
        selected,
        /// Trusted for all applications.
        all
    };
    using enum Scope;

    constexpr WindowAccess(Scope scope = none) : scope_(scope) {}
    constexpr Scope scope() const { return scope_; }

    /// "none", "selected" or "all".
    std::string_view rawValue() const;
    /// The scope with this raw value; nothing for any other text.
    static std::optional<WindowAccess> named(std::string_view raw);

    /// The scope in force now, asked of the system on every call. `arguments` are the process's
    /// command-line arguments.
    static WindowAccess current(const std::vector<std::string>& arguments, const AccessTrust& trust,
                                const SystemVersionSource& system);

    /// May the windows of the application with this bundle identifier be handled under this scope.
    bool allows(const std::optional<std::string>& bundle, const AccessTrust& trust,
                const SystemVersionSource& system) const;

    /// The options of the prompting trust check naming these apps; nothing for an empty list or one that
    /// holds anything but the supported test apps.
    static std::optional<TrustPrompt> promptOptions(const std::vector<std::string>& bundles);

    /// The tooltip that tells the user which setting grants window access on this system version.
    std::string hint(bool german, const SystemVersion& version) const;

    /// True from the system version on which trust is granted per application.
    static bool perApp(const SystemVersion& version);

    /// The accessibility privacy pane of the system settings.
    static constexpr std::string_view settingsURL =
        "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";

    friend constexpr bool operator==(WindowAccess, WindowAccess) = default;

private:
    static bool checkTarget(std::string_view target, const AccessTrust& trust,
                            const SystemVersionSource& system);

    Scope scope_;
};

} // namespace lumaro

template <> struct std::hash<lumaro::WindowAccess> {
    std::size_t operator()(lumaro::WindowAccess access) const noexcept {
        return std::hash<lumaro::WindowAccess::Scope>{}(access.scope());
    }
};
