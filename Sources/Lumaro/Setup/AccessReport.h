// The access report of "--verify-access": one line per installed supported app, then the two flags.
#pragma once

#include "AccessSnapshot.h"

#include <string>

namespace lumaro {

struct AccessReport {
    AccessReport() = delete;

    /// Every line ends in a line feed.
    static std::string text(const AccessSnapshot& snapshot);
};

} // namespace lumaro
