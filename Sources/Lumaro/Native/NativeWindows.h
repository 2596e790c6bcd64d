// The native agent operations: windows of other applications on the AI display, and the native status.
#pragma once

#include "AgentRequest.h"
#include "Bridge/StatusReply.h"
#include "Browser/StagedBrowser.h"
#include "BrowserOwner.h"
#include "Inventory/Cancellation.h"
#include "Inventory/DesktopServices.h"
#include "Inventory/WindowWatch.h"
#include "Lifetime.h"
#include "MainLoop.h"
#include "Native/DeviceHubStart.h"
#include "Native/NativeServices.h"
#include "NativeFrame.h"
#include "Posix/WatchedFact.h"
#include "Rect.h"

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace lumaro {

/// Main thread only; one native operation runs at a time (`busy`), `stopPlaywright` beside it.
class NativeWindows {
public:
    /// Without `desktop` (no window server) nothing can be placed: the scope counts as none and there
    /// is no watcher. Everything given must outlive this object.
    NativeWindows(DesktopServices* desktop, MainLoop& loop, NativeServices services);
    /// Stops a running adapter and drops a running device-hub start.
    ~NativeWindows();
    NativeWindows(const NativeWindows&) = delete;
    NativeWindows& operator=(const NativeWindows&) = delete;

    /// Performs `safari`, `chrome`, `numbers`, `playwright`, `stopPlaywright` or `deviceHub` for the
    /// connector process `peer`; in check mode nothing is performed. Never throws.
    QCoro::Task<nlohmann::json> open(AgentRequest request, std::int32_t peer, bool check);
    /// The native half of a status reply to the connector process `peer`; reads the file-system facts
    /// as kept, never the disk.
    StatusReply::Native status(const AgentRequest& request, std::int32_t peer, bool check) const {
        return status(request, peer, check, target());
    }
    /// The same for `target`'s answer already read.
    StatusReply::Native status(const AgentRequest& request, std::int32_t peer, bool check,
                               const std::optional<Rect>& area) const;

    /// The new-window watcher; nothing without a desktop.
    const std::unique_ptr<WindowWatch> watch;
    /// The staged test browsers; nothing without a desktop.
    const std::unique_ptr<StagedBrowser> browser;

    /// Asks the staged browsers being started or leased to quit; returns at once.
    void shutdown();
    /// A native operation is running.
    bool busy() const { return busy_; }
    /// The AI display's identifier.
    std::function<std::optional<std::string>()> displayID = [] { return std::nullopt; };
    /// The AI display's target rectangle in desktop coordinates; nothing while none is usable.
    std::function<std::optional<Rect>()> target = [] { return std::nullopt; };

    static constexpr const char* gateReason =
        "No unambiguous AI display or native request in progress. Wait.";
    static constexpr const char* stopFailed = "Stop not confirmed.";
    static constexpr const char* browserFailed = "Staged browser failed. No fallback.";
    static constexpr const char* hubFailed = "DeviceHub start unconfirmed. Do not retry.";
    static constexpr const char* hubNotReady = "Check routing, selected app access and existing instances.";
    static constexpr const char* missingInput = "Missing input.";
    static constexpr const char* appUnavailable = "App unavailable, in foreground or display changed. Wait.";
    static constexpr const char* missingAdapter = "Missing native adapter.";
    static constexpr const char* unconfirmed =
        "Placement unconfirmed. Check Automation permissions and display. "
        "A new window may exist. Do not retry automatically.";

private:
    WindowAccess scope(bool check) const;
    /// `target` when it gives a rectangle the native forms can express.
    std::optional<NativeFrame> frame() const;
    /// A device-hub start used only to look; needs the desktop.
    DeviceHubStart hubProbe() const;
    bool hubAvailable() const;
    nlohmann::json reply(const AgentRequest& request, bool check, const char* reason,
                         const char* result) const;

    QCoro::Task<nlohmann::json> perform(const AgentRequest& request, const BrowserOwner& owner,
                                        const NativeFrame& frame);
    QCoro::Task<nlohmann::json> window(const AgentRequest& request, const NativeFrame& frame);
    /// The app runs as exactly one finished, inactive instance; opened in the background when none runs.
    QCoro::Task<bool> prepare(std::string bundle);
    /// The device-hub start through the watcher's hooks: a result text or a failure message.
    QCoro::Task<std::pair<std::string, std::string>> openDeviceHub();
    QCoro::Task<std::optional<Rect>> runAdapter(CheckedProgram adapter, std::vector<std::string> arguments,
                                                std::string input);

    QCoro::Task<nlohmann::json> staged(const AgentRequest& request, const BrowserOwner& owner,
                                       const NativeFrame& frame);

    DesktopServices* desktop_;
    MainLoop& loop_;
    NativeServices services_;
    /// The status's file-system facts, read again only after a change where they look: whether the hub's
    /// bundle is at its place and whether the Playwright cache holds a usable browser.
    const std::shared_ptr<FactWatch> files_ = std::make_shared<FactWatch>();
    const std::unique_ptr<WatchedFact> hubBundle_;
    const std::unique_ptr<WatchedFact> browserBundle_;
    bool busy_ = false;
    std::unique_ptr<DeviceHubStart> hub_;
    Cancellation cancel_;
    std::stop_source stop_;
    std::map<int, std::thread> adapters_;
    int nextAdapter_ = 0;
    Lifetime alive_;
};

} // namespace lumaro
