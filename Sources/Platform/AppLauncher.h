// Opens application bundles in the background, never activating them, and ends what it opened.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace lumaro {

/// Callable from any thread.
class AppLauncher {
public:
    virtual ~AppLauncher() = default;

    /// Starts the bundle's executable as a new process; its process id, nothing when it could not start.
    virtual std::optional<std::int32_t> open(const std::filesystem::path& bundle) = 0;

    /// Asks a process this launcher opened, and its group, to end; nothing happens once it has ended.
    virtual void terminate(std::int32_t pid) = 0;

    /// Now, on the clock of `RunningApp::launched` and at its resolution, so a process started after this
    /// reading never reads as started before it.
    virtual double now() const = 0;
};

} // namespace lumaro
