// How a second start reaches the running instance: a local socket beside the instance lock.
#pragma once

#include "Posix/LocalListener.h"

#include <memory>
#include <string>

namespace lumaro {

class ReopenChannel {
public:
    /// Listens on `path`. Only the holder of the instance lock calls this, so a file left at the path
    /// belongs to a dead instance and is replaced. Nothing on failure, with `error` set.
    static std::unique_ptr<ReopenChannel> listen(const std::string& path, int& error);

    /// Asks the instance listening on `path` to reopen; true when it was reached.
    static bool notify(const std::string& path);

    /// Readable while a request waits.
    int descriptor() const { return listener_->descriptor(); }
    /// Takes one waiting request; true when it came from a process of our own user.
    bool accept();

private:
    explicit ReopenChannel(std::unique_ptr<LocalListener> listener) : listener_(std::move(listener)) {}
    std::unique_ptr<LocalListener> listener_;
};

} // namespace lumaro
