// The system uptime clock on CLOCK_MONOTONIC.
#include "Posix/SystemUptime.h"

#include <ctime>

namespace lumaro {

double systemUptime() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

} // namespace lumaro
