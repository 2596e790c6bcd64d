// Writes a whole buffer to a descriptor, however many writes it takes.
#pragma once

#include <string_view>

namespace lumaro::mcp {

/// Writes every byte of `data`; false at the first write that fails or writes nothing.
/// Sockets get MSG_NOSIGNAL so a vanished peer is an error, not a signal.
bool writeAll(int fd, std::string_view data);

} // namespace lumaro::mcp
