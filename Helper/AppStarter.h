// Knows whether the application runs and starts it in the background.
#pragma once

namespace lumaro::mcp {

class AppStarter {
public:
    virtual ~AppStarter() = default;
    /// An instance of the application is running (it holds its instance lock).
    virtual bool running() const = 0;
    /// Starts the application detached with "--agent-launch"; false when it could not be started.
    virtual bool start() = 0;
};

} // namespace lumaro::mcp
