// The local-domain socket address for a path.
#include "SocketAddress.h"

#include <cstring>

namespace lumaro {

static_assert(sizeof(sockaddr_un) >= SocketAddress::length, "the address must hold 106 bytes");

std::optional<SocketAddress> SocketAddress::make(const std::string& path) {
    if (path.size() >= pathLimit || path.find('\0') != std::string::npos)
        return std::nullopt;
    SocketAddress result;
    // Linux has no length byte: the family alone, then the zero-filled path field.
    result.address.sun_family = AF_UNIX;
    std::memcpy(result.address.sun_path, path.data(), path.size());
    return result;
}

} // namespace lumaro
