// The command-line switches of the application and the modes they fix for the life of the process.
#pragma once

#include <string>
#include <vector>

namespace lumaro {

struct Switches {
    bool verifyAccess = false;
    bool bridgeCheck = false;
    bool missing = false;
    bool checking = false;
    bool menuCheck = false;
    bool overviewCheck = false;
    bool agentLaunch = false;
    bool withoutAccess = false;

    /// Each switch counts when it is one of the arguments, anywhere in the list.
    static Switches parse(const std::vector<std::string>& arguments);

    /// Any of the displays, menu and overview self-checks.
    bool selfCheck() const { return checking || menuCheck || overviewCheck; }
    /// The socket server runs in normal and bridge-check mode.
    bool runsBridge() const { return !selfCheck(); }
    /// The new-window watcher runs only in normal mode.
    bool runsWatcher() const { return !selfCheck() && !bridgeCheck; }
    /// Only a normal start marks the first launch as done, also when the setup window stays closed.
    bool marksFirstLaunch() const { return !selfCheck() && !bridgeCheck; }
    /// The connector's start leaves the setup window closed, so the user's first start never shows it.
    bool mayOpenFirstRunWindow() const { return marksFirstLaunch() && !agentLaunch; }
    /// The defaults suite: the overview check's, the displays and menu checks' ".probe", else the standard.
    std::string suite() const;
    /// The lock file in the support folder: check.lock in bridge-check mode, else app.lock.
    std::string lockName() const { return bridgeCheck ? "check.lock" : "app.lock"; }

    friend bool operator==(const Switches&, const Switches&) = default;
};

} // namespace lumaro
