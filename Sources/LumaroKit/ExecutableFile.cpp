// Whether a path names a regular file that this process may execute (symbolic links followed).
#include "ExecutableFile.h"

#include <unistd.h>

namespace lumaro {

bool ExecutableFile::test(const std::filesystem::path& path) {
    if (path.empty())
        return false;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    return ::access(path.c_str(), X_OK) == 0;
}

} // namespace lumaro
