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
    /// Bound on one connect: a listener whose backlog is full holds it until then.
    std::chrono::milliseconds connectBound{2000};
    /// Bound on getting a connection at all, from the first attempt through the start and every retry, so a
    /// call waits about six seconds plus the application's answer however the attempts go.
    std::chrono::milliseconds connectBudget{6500};
};

} // namespace lumaro::mcp
