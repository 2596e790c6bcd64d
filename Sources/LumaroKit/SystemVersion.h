// An operating-system version: major, minor and patch numbers, ordered in that order.
#pragma once

#include <compare>

namespace lumaro {

struct SystemVersion {
    int major = 0;
    int minor = 0;
    int patch = 0;

    friend bool operator==(const SystemVersion&, const SystemVersion&) = default;
    friend auto operator<=>(const SystemVersion&, const SystemVersion&) = default;
};

} // namespace lumaro
