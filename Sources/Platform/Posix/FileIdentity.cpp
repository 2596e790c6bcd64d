// The device and inode of a file, to tell whether a path still names the file we made.
#include "Posix/FileIdentity.h"

#include <sys/stat.h>
#include <unistd.h>

namespace lumaro {

std::optional<FileIdentity> FileIdentity::of(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0)
        return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino};
}

bool FileIdentity::removeIfStill(const std::string& path) const {
    // Another instance may have replaced the file since; its socket is not ours to remove.
    if (of(path) != *this)
        return false;
    return unlink(path.c_str()) == 0;
}

} // namespace lumaro
