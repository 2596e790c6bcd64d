// The registry of agent preview panels on the AI display: at most two, one per session.
#pragma once

#include "AgentRequest.h"
#include "DisplaySource.h"
#include "Monitor.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace lumaro {

class AgentWindows {
public:
    /// Real panels on screen and the system uptime clock.
    explicit AgentWindows(const DisplaySource& displays);
    ~AgentWindows();
    AgentWindows(const AgentWindows&) = delete;
    AgentWindows& operator=(const AgentWindows&) = delete;

    /// Performs status, text, web or close; returns the reply JSON without its line feed.
    std::string handle(const AgentRequest& request, const std::optional<std::string>& selected, bool busy,
                       bool german, bool check);
    /// Closes all previews.
    void reset();
    /// Closes all previews unless `monitor` equals the display they were laid out on.
    void validate(const std::optional<Monitor>& monitor);
    /// The number of live previews.
    std::size_t count() const;

    /// Called whenever previews appear or disappear.
    std::function<void()> onCountChange = [] {};

    // The implementation adds an injectable constructor (fake panels, fake clock) and its private state.
};

} // namespace lumaro
