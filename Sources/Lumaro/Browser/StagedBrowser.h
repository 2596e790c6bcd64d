// The staged test browsers: the start on the AI display, the leases of agent sessions, the monitors and the
// termination of every browser it launched.
#pragma once

#include "BrowserOwner.h"
#include "NativeFrame.h"
#include "Rect.h"

#include <qcoro/qcorotask.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace lumaro {

class RunningApps;
class WindowServer;

/// Main thread only. `apps` and `windows` must outlive this object; `windows` is also read on a worker of
/// this object, joined when it is destroyed.
class StagedBrowser {
public:
    /// A failed start with its agent-facing sentence, for the reply's reason.
    struct Failure {
        std::string message;
        friend bool operator==(const Failure&, const Failure&) = default;
    };
    /// Any other failure of a start (the DevTools channel, the file system, the object going away): the
    /// caller answers it with its own generic text; `detail` is for logs and tests only.
    struct Error {
        std::string detail;
    };
    /// The compact JSON reply of a successful start, a Failure or an Error.
    using Outcome = std::variant<std::string, Failure, Error>;

    StagedBrowser(RunningApps& apps, const WindowServer& windows);
    ~StagedBrowser();
    StagedBrowser(const StagedBrowser&) = delete;
    StagedBrowser& operator=(const StagedBrowser&) = delete;

    /// The newest usable Chrome for Testing folder of the Playwright cache (its `chrome` executable inside);
    /// nothing when the cache holds none.
    static std::optional<std::filesystem::path> bundle();
    /// The folders whose change can change what bundle() finds, with every folder above them.
    static std::vector<std::string> bundlePlaces();

    /// Launches a browser with a private profile and one window on `frame` without focus, and for an owner
    /// leases it and writes the connection file. `current` and `displayID` give the AI display's target and
    /// identifier at each check. The caller runs no other start meanwhile.
    QCoro::Task<Outcome> start(NativeFrame frame, std::string site, std::optional<BrowserOwner> owner,
                               std::function<std::optional<Rect>()> current,
                               std::function<std::optional<std::string>()> displayID);

    /// True while the owner's leased browser runs.
    bool active(const BrowserOwner& owner) const;
    /// Every owner holding a lease, whether its browser still runs or not.
    std::vector<BrowserOwner> leased() const;

    /// Ends the owner's browser (also one still being started for it), killing it when it ignores the
    /// requests; true when none of it is left running.
    QCoro::Task<bool> stop(BrowserOwner owner);

    /// Ends the browser being started and every leased browser (SIGTERM, then SIGKILL for what is left after
    /// a short wait) and removes the folders of all browsers that have ended; browsers without an owner
    /// keep running. Blocks for at most about 2.5 seconds.
    void shutdown();

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace lumaro
