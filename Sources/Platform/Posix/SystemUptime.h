// The system uptime clock that preview lifetimes are measured on.
#pragma once

namespace lumaro {

/// Seconds since boot on the monotonic clock (CLOCK_MONOTONIC); never goes back.
double systemUptime();

} // namespace lumaro
