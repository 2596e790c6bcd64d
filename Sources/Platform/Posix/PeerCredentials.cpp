// Who is at the other end of a connected local-domain socket.
#include "Posix/PeerCredentials.h"

#include <sys/socket.h>

namespace lumaro {

std::optional<PeerCredentials> PeerCredentials::of(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return std::nullopt;
    return PeerCredentials{credentials.uid, credentials.pid};
}

} // namespace lumaro
