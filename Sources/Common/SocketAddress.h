// The local-domain socket address for a path: 104 path bytes, always terminated, passed with length 106.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include <optional>
#include <string>

namespace lumaro {

struct SocketAddress {
    /// Paths of this many UTF-8 bytes or more do not fit (the field keeps its terminating zero).
    static constexpr std::size_t pathLimit = 104;
    /// The address length every bind and connect passes.
    static constexpr socklen_t length = 106;

    sockaddr_un address{};

    /// Nothing when the path has `pathLimit` bytes or more or holds a zero byte.
    static std::optional<SocketAddress> make(const std::string& path);

    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&address); }
};

} // namespace lumaro
