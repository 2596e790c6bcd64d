// Reads a small file that another process may have made: a regular file only, never through a link, and
// never waiting on a pipe or a device.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace lumaro {

struct PlainFile {
    /// The whole file when it is a regular file of at most `limit` bytes. Nothing when it is missing, a
    /// symbolic link, anything but a regular file (a named pipe, a socket, a device, a folder), larger than
    /// `limit` or unreadable. Checked on the descriptor it reads, so a swap after the check changes nothing.
    static std::optional<std::string> read(const std::filesystem::path& path, std::size_t limit);
};

} // namespace lumaro
