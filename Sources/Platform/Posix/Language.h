// The user's interface language, read from the locale environment.
#pragma once

#include <string>

namespace lumaro {

struct Language {
    /// The first of LANGUAGE (its first entry), LC_ALL, LC_MESSAGES and LANG that is set and not empty;
    /// "C", "C.<codeset>" and "POSIX" read as "en"; "" when none is set.
    static std::string preferred();
    /// German unless the preferred language begins with "en": every other language gives German.
    static bool german();
};

} // namespace lumaro
