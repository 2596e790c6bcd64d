// The offscreen check of the app-access flow: a real access window on a made-up discovery and a recorder.
#pragma once

#include "Setup/AccessServices.h"
#include "Setup/AccessWindow.h"

#include <cstdio>
#include <functional>

namespace lumaro {

/// Main thread, before the event loop runs; never shows a window and never prompts.
class AccessFlowCheck {
public:
    /// The window under test takes `services` for its shell and app register and `loop` for its timers.
    AccessFlowCheck(const AccessServices& services, MainLoop& loop) : services(services), loop(loop) {}

    /// Stand-ins between the window and the check's scan and recorder, so a faulty window can be
    /// simulated; both pass everything through unchanged by default.
    std::function<AccessWindow::Scan(AccessWindow::Scan)> scanThrough = [](AccessWindow::Scan s) {
        return s;
    };
    std::function<AccessWindow::Send(AccessWindow::Send)> sendThrough = [](AccessWindow::Send s) {
        return s;
    };

    /// Walks one user's path through the window; prints the success line to `out` and returns true when
    /// every step holds, prints nothing and returns false at the first that does not.
    bool verifyAccessFlow(std::FILE* out = stdout) const;

    static constexpr const char* successLine = "Offscreen setup flow: empty selection, one simulated batch, "
                                               "partial grant, recheck, close and reopen OK";

private:
    const AccessServices& services;
    MainLoop& loop;
};

} // namespace lumaro
