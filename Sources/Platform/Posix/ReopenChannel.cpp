// How a second start reaches the running instance: a local socket beside the instance lock.
#include "Posix/ReopenChannel.h"

#include <unistd.h>

namespace lumaro {

std::unique_ptr<ReopenChannel> ReopenChannel::listen(const std::string& path, int& error) {
    auto listener = LocalListener::listen(path, LocalListener::Existing::replace, 4, error);
    if (!listener)
        return nullptr;
    return std::unique_ptr<ReopenChannel>(new ReopenChannel(std::move(listener)));
}

bool ReopenChannel::notify(const std::string& path) {
    const int fd = LocalListener::connect(path, std::chrono::seconds(1));
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

bool ReopenChannel::accept() {
    const auto connection = listener_->accept();
    if (!connection)
        return false;
    close(connection->fd);
    return true;
}

} // namespace lumaro
