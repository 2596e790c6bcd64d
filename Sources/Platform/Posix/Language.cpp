// The user's interface language, read from the locale environment.
#include "Posix/Language.h"

#include <array>
#include <cstdlib>

namespace lumaro {

// Takes the first locale variable with a usable value and returns it codeset and all; german()
// tests only its beginning, so "en_US.UTF-8" counts as English.
std::string Language::preferred() {
    constexpr std::array names{"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    for (const char* name : names) {
        const char* raw = std::getenv(name);
        if (!raw)
            continue;
        std::string value = raw;
        // LANGUAGE may list several entries: "de:en" gives "de".
        if (std::string(name) == "LANGUAGE")
            value = value.substr(0, value.find(':'));
        if (value.empty())
            continue;
        if (value == "C" || value.starts_with("C.") || value == "POSIX")
            return "en";
        return value;
    }
    return "";
}

bool Language::german() {
    return !preferred().starts_with("en");
}

} // namespace lumaro
