// The accessibility scope, its per-app decision, the prompt options and the settings hint.
#include "WindowAccess.h"

#include <algorithm>
#include <array>

namespace lumaro {

namespace {

// The first version with per-app trust, itself included. hint() spells out the same 27.3 boundary
// in its own comparison, so both have to change together.
constexpr SystemVersion perAppVersion{27, 3, 0};

// The supported test apps, exactly as their bundles spell them.
constexpr std::array<std::string_view, 4> promptable{"com.apple.dt.Devices", "com.apple.iphonesimulator",
                                                     "com.google.chrome.for.testing",
                                                     "org.webkit.Playwright"};

} // namespace

std::string_view WindowAccess::rawValue() const {
    switch (scope_) {
    case none:
        return "none";
    case selected:
        return "selected";
    case all:
        return "all";
    }
    // Reached only when scope_ holds a value outside the enumerators; the answer is then the scope
    // that grants nothing.
    return "none";
}

std::optional<WindowAccess> WindowAccess::named(std::string_view raw) {
    // Compares with rawValue() so the names exist in one place. The match is exact: "All" gives
    // nothing.
    for (const WindowAccess access : {WindowAccess(none), WindowAccess(selected), WindowAccess(all)})
        if (access.rawValue() == raw)
            return access;
    return std::nullopt;
}

bool WindowAccess::perApp(const SystemVersion& version) {
    return version >= perAppVersion;
}

bool WindowAccess::checkTarget(std::string_view target, const AccessTrust& trust,
                               const SystemVersionSource& system) {
    // Before per-app trust the system only knows one answer for every target.
    if (!perApp(system.version()))
        return trust.processTrusted();
    return trust.trusted(target);
}

WindowAccess WindowAccess::current(const std::vector<std::string>& arguments, const AccessTrust& trust,
                                   const SystemVersionSource& system) {
    // Tested before any trust, so the switch wins even when the process is trusted. Only an
    // argument equal to the whole text counts.
    if (std::find(arguments.begin(), arguments.end(), "--without-access") != arguments.end())
        return none;
    if (!trust.processTrusted())
        return none;
    // On these versions trust is not divided by app, so a trusted process has it for all and
    // `selected` never results.
    if (!perApp(system.version()))
        return all;
    // The process is trusted at this point; asking for the target that stands for all applications
    // separates full trust from trust in single apps.
    return checkTarget(AccessTrust::allApplications, trust, system) ? all : selected;
}

bool WindowAccess::allows(const std::optional<std::string>& bundle, const AccessTrust& trust,
                          const SystemVersionSource& system) const {
    // Under `all` the answer comes from the stored scope without asking the system, so a kept
    // object does not notice later changes; current() has to be called again for that. Under
    // `selected` the system is asked on each call.
    switch (scope_) {
    case none:
        return false;
    case all:
        return true;
    case selected:
        // An app with a missing or empty identifier cannot be named to the system, so it is
        // refused here although `all` accepts it. The tests must precede the dereference.
        return bundle && !bundle->empty() && checkTarget(*bundle, trust, system);
    }
    return false;
}

std::optional<TrustPrompt> WindowAccess::promptOptions(const std::vector<std::string>& bundles) {
    if (bundles.empty())
        return std::nullopt;
    // One unsupported identifier refuses the whole list instead of being dropped from it. Spelling
    // and case must match exactly, so "com.apple.dt.devices" is refused.
    for (const auto& bundle : bundles)
        if (std::find(promptable.begin(), promptable.end(), bundle) == promptable.end())
            return std::nullopt;
    return TrustPrompt{true, bundles};
}

std::string WindowAccess::hint(bool german, const SystemVersion& version) const {
    // The patch level never changes the wording.
    const bool targeted = version.major > 27 || (version.major == 27 && version.minor >= 3);
    // Version 26 names the setting "Accessibility", 27.0 to 27.2 name it "Device Control and Data
    // Access", and 27.3 and later take the per-app wording below. The scope plays no part in the
    // older wordings.
    if (!targeted) {
        std::string setting;
        if (version.major < 27)
            setting = german ? "Bedienungshilfen" : "Accessibility";
        else
            setting = german ? "Gerätesteuerung und Datenzugriff" : "Device Control and Data Access";
        return german ? "Aktiviere Lumaro unter „" + setting + "“, um Fenster zu verschieben."
                      : "Enable Lumaro in " + setting + " to move windows.";
    }
    const std::string setting =
        german ? "„Umgehen von Schutzfunktionen für System und Apps“" : "“System & App Protection Override”";
    // With some apps already chosen the text speaks of changing the selection; `none` and `all`
    // both get the general instruction.
    if (scope_ == selected)
        return german
                   ? "Lumaro verschiebt nur Fenster ausgewählter Apps. Ändere die Auswahl unter " + setting +
                         "."
                   : "Lumaro only moves windows of selected apps. Change the selection in " + setting + ".";
    return german ? "Öffne " + setting + ". Wähle bei Lumaro die Apps aus, deren Fenster es verschieben darf."
                  : "Open " + setting + ". Choose the apps whose windows Lumaro may move.";
}

} // namespace lumaro
