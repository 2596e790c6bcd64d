// The self-checks of the command line: the window test on every display, and the user's way through the
// status button and the menu. They print key=value lines and end the application.
#pragma once

#include "Core/Display.h"
#include "SelfTest/PlacementTest.h"
#include "SelfTest/SelfCheckHost.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumaro {

/// Main thread only.
class SelfCheck {
public:
    /// Writes one line (without its line feed).
    using Print = std::function<void(const std::string&)>;

    /// `restored` is the AI-display selection read from the defaults at start-up.
    SelfCheck(std::unique_ptr<SelfCheckHost> host, std::optional<std::string> restored, Print print);

    /// The displays check: the first lines, then the chain of runs.
    void startDisplays();
    /// The next step of the displays check.
    void nextCheck();
    /// The menu check.
    void checkUserPath();
    /// The overview check: builds the overview without showing it, scans twice and checks the
    /// AI-display choice round trip.
    QCoro::Task<> checkOverview();
    /// Reports the end of a window-test run and continues the check in force.
    void report(const PlacementTest::Outcome& outcome);

    /// Prints to standard output at once, so a reader sees every line before the process ends.
    static void printLine(const std::string& line);

private:
    void terminate();

    const std::unique_ptr<SelfCheckHost> host_;
    const std::optional<std::string> restored_;
    Print print_;
    std::vector<Display> queue_;
    int checked_ = 0;
    bool attemptedCancel_ = false;
    bool failed_ = false;
    bool ended_ = false;
};

} // namespace lumaro
