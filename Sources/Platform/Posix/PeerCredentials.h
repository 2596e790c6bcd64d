// Who is at the other end of a connected local-domain socket.
#pragma once

#include <sys/types.h>

#include <optional>

namespace lumaro {

struct PeerCredentials {
    uid_t uid = 0;
    pid_t pid = 0;

    /// The peer's effective user id and process id, as the kernel recorded them at connect time.
    static std::optional<PeerCredentials> of(int fd);
};

} // namespace lumaro
