// A program file opened once and checked on its descriptor, so what runs is the very file that was checked.
#include "Posix/CheckedProgram.h"

#include "Posix/WritableByOthers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace lumaro {

namespace {

/// Ours or root's, and nobody else may write to it.
bool ownedSafely(const struct stat& info, WritableByOthers& writableByOthers) {
    return (info.st_uid == ::geteuid() || info.st_uid == 0) && !writableByOthers(info);
}

/// Opens the folder `name` in `at` (or the path `name` when `at` is AT_FDCWD) and closes `at`; -1 unless
/// it is a folder that is owned safely.
int openFolder(int at, const char* name, WritableByOthers& writableByOthers) {
    const int fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (at != AT_FDCWD)
        ::close(at);
    struct stat info {};
    if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && ownedSafely(info, writableByOthers))
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

} // namespace

std::optional<CheckedProgram> CheckedProgram::open(const std::filesystem::path& root,
                                                   const std::vector<std::string>& folders,
                                                   const std::string& name) {
    WritableByOthers writableByOthers;
    int folder = openFolder(AT_FDCWD, root.c_str(), writableByOthers);
    std::filesystem::path path = root;
    for (const std::string& below : folders) {
        if (folder < 0)
            return std::nullopt;
        folder = openFolder(folder, below.c_str(), writableByOthers);
        path /= below;
    }
    if (folder < 0)
        return std::nullopt;
    // Not blocking: a named pipe put in its place opens at once and is refused below.
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    ::close(folder);
    struct stat info {};
    if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ownedSafely(info, writableByOthers) &&
        (info.st_mode & S_IXUSR) != 0)
        return CheckedProgram(fd, path / name);
    if (fd >= 0)
        ::close(fd);
    return std::nullopt;
}

} // namespace lumaro
