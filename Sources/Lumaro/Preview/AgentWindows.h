// The registry of agent preview panels on the AI display: at most two, one per session.
#pragma once

#include "AgentRequest.h"
#include "Core/Display.h"
#include "DisplaySource.h"
#include "Monitor.h"
#include "Preview/PanelFactory.h"
#include "PreviewReply.h"
#include "Uuid.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QTimer;

namespace lumaro {

class AgentWindows {
public:
    /// Real panels on screen and the system uptime clock.
    explicit AgentWindows(const DisplaySource& displays);
    /// Panels from `panels` and time from `uptime` (seconds, never going back); `displays` must outlive it.
    AgentWindows(const DisplaySource& displays, std::unique_ptr<PanelFactory> panels,
                 std::function<double()> uptime);
    ~AgentWindows();
    AgentWindows(const AgentWindows&) = delete;
    AgentWindows& operator=(const AgentWindows&) = delete;

    /// Performs status, text, web or close; returns the reply JSON without its line feed.
    nlohmann::json handle(const AgentRequest& request, const std::optional<std::string>& selected, bool busy,
                          bool german, bool check);
    /// The same for the AI display already resolved.
    nlohmann::json handle(const AgentRequest& request, const std::optional<Display>& display, bool busy,
                          bool german, bool check);
    /// Closes all previews.
    void reset();
    /// Closes all previews unless `monitor` equals the display they were laid out on.
    void validate(const std::optional<Monitor>& monitor);
    /// The number of live previews.
    std::size_t count() const;

    /// Called whenever previews appear or disappear.
    std::function<void()> onCountChange = [] {};

    /// The expiry sweep: closes every preview whose time is up. A timer runs it every 2 s while previews
    /// exist.
    void sweep();
    /// True while the expiry timer runs.
    bool sweeping() const { return expiry_ != nullptr; }

private:
    struct Entry {
        Uuid session;
        AgentRequest::Agent agent;
        std::unique_ptr<PreviewPanel> panel;
        /// Expiry in seconds of uptime.
        double until;
    };

    /// Closes the preview of one session, if it has one.
    void remove(const Uuid& session);
    /// Places all panels on `monitor`.
    void layout(const Monitor& monitor);
    Entry* entry(const Uuid& session);
    /// The live previews as values, oldest first.
    std::vector<PreviewReply::Shown> shown() const;
    nlohmann::json answer(const std::optional<std::string>& reason, const AgentRequest& request,
                          const std::optional<std::string>& label, const std::optional<Monitor>& monitor,
                          bool busy, bool check) const;

    const DisplaySource& displays_;
    std::unique_ptr<PanelFactory> panels_;
    std::function<double()> uptime_;
    /// Live previews, oldest first; at most two.
    std::vector<Entry> entries_;
    /// The display the previews were laid out on; present exactly while there are entries.
    std::optional<Monitor> current_;
    // The timer may be dropped by its own sweep, so it is stopped at once and deleted later.
    struct LaterDelete {
        void operator()(QTimer* timer) const;
    };
    std::unique_ptr<QTimer, LaterDelete> expiry_;
    /// A panel that another took over, kept on screen until the new one has drawn itself.
    std::unique_ptr<PreviewPanel> leaving_;
    /// The session whose panel is leaving.
    Uuid leavingFor_;
    std::unique_ptr<QTimer, LaterDelete> leave_;

    /// Gives `target` a new panel in place of one that cannot show the next request.
    void replacePanel(Entry& target);
};

} // namespace lumaro
