// How long the connector waits for the application.
#pragma once

#include <chrono>

namespace lumaro::mcp {

struct ChannelTimings {
    /// Bound on each read of a reply.
    std::chrono::milliseconds receiveTimeout{55000};
    /// Connection attempts after starting the application (or finding it starting).
    int retries = 60;
    /// Pause before each of those attempts.
    std::chrono::milliseconds retryDelay{100};
};

} // namespace lumaro::mcp
