// How a start gets the instance lock: at once, once an instance that is still ending has gone, or not at all.
#pragma once

#include "Posix/InstanceLock.h"

#include <chrono>
#include <optional>
#include <string>

namespace lumaro {

struct InstanceStart {
    enum class Outcome {
        /// The lock is ours: this start runs.
        locked,
        /// A running instance holds the lock and listens for reopen requests: it takes over.
        handedOver,
        /// The holder neither ended nor listened within the bound.
        busy,
        /// The lock file cannot be used; the start runs without it.
        failed,
    };

    Outcome outcome = Outcome::failed;
    std::optional<InstanceLock> lock;

    /// Takes the lock at `lockPath`. A holder that listens on `reopenPath` is running and is asked to
    /// reopen when `reopen`; one that does not is still ending (it stops listening first) or only starting,
    /// so the lock is tried again until `bound` has passed.
    static InstanceStart begin(const std::string& lockPath, const std::string& reopenPath, bool reopen,
                               std::chrono::milliseconds bound);

    /// Long enough for an instance to end its children and windows.
    static constexpr std::chrono::milliseconds bound{10000};
};

} // namespace lumaro
