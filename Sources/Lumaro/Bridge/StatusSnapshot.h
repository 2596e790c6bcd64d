// Everything a status reply is made of, copied from the main thread's state at one moment.
#pragma once

#include "AgentRequest.h"
#include "BrowserOwner.h"
#include "Monitor.h"
#include "NativeFrame.h"
#include "Rect.h"
#include "Uuid.h"
#include "WindowAccess.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumaro {

/// A plain value: the main thread fills it, any thread may read it. The two file-system facts are read
/// when a reply is made, through functions that are safe to call from any thread.
struct StatusSnapshot {
    /// One live preview panel.
    struct Preview {
        Uuid session;
        AgentRequest::Agent agent = AgentRequest::Agent::codex;
        Rect frame;
        bool ignoresMouse = false;
        bool visible = false;
    };

    /// The native windows' facts.
    struct Native {
        WindowAccess access = WindowAccess::none;
        bool deviceHubAccess = false;
        bool simulatorAccess = false;
        bool chromeForTestingAccess = false;
        bool watchActive = false;
        int routed = 0;
        bool busy = false;
        /// Where native windows go; nothing while none can be placed.
        std::optional<NativeFrame> frame;
        /// Every condition of the device hub's readiness but its bundle's presence.
        bool hubGate = false;
        /// Staged browsers exist (there is a desktop).
        bool browsers = false;
        /// Who holds a staged browser's lease, running or not.
        std::vector<BrowserOwner> leases;
        /// Whether the device hub's bundle is there and none of it runs; asks the window server, so the
        /// bridge's thread leaves it to the main thread.
        std::function<bool()> hubAvailable = [] { return false; };
        /// Whether the device hub's bundle is there (files only, no window server); thread-safe.
        std::function<bool()> hubInstalled = [] { return false; };
        /// Whether the Playwright cache holds a usable Chrome for Testing; thread-safe.
        std::function<bool()> browserInstalled = [] { return false; };
        /// Takes in the file-system changes made so far, so that the two facts above answer for them;
        /// thread-safe, one read that never blocks.
        std::function<void()> refresh = [] {};
    };

    /// The AI display the choice resolves to, and its label.
    std::optional<Monitor> monitor;
    std::optional<std::string> label;
    /// The display the previews were laid out on; previews laid out elsewhere are closed by the next
    /// request, so a reply counts them as gone.
    std::optional<Monitor> laidOut;
    /// A placement test holds the route.
    bool busy = false;
    bool check = false;
    /// Live previews, oldest first.
    std::vector<Preview> previews;
    Native native;
    /// Routing is not paused.
    bool watchEnabled = false;

    /// The previews are on another display than the AI display now.
    bool stale() const { return !previews.empty() && monitor != laidOut; }
};

} // namespace lumaro
