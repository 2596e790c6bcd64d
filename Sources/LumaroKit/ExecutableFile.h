// Whether a path names a regular file that this process may execute (symbolic links followed).
#pragma once

#include <filesystem>

namespace lumaro {

struct ExecutableFile {
    /// Folders and other non-regular files never count, whatever their permission bits.
    static bool test(const std::filesystem::path& path);
};

} // namespace lumaro
