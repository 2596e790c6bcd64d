// Reads a small file that another process may have made: a regular file only, never through a link, and
// never waiting on a pipe or a device.
#include "PlainFile.h"

#include "FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumaro {

std::optional<std::string> PlainFile::read(const std::filesystem::path& path, std::size_t limit) {
    // O_NONBLOCK: opening a named pipe would otherwise wait for a writer, and a device may wait too.
    const FileDescriptor file(
        ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!file)
        return std::nullopt;
    struct stat st {};
    if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) > limit)
        return std::nullopt;
    std::string text;
    char chunk[8192];
    for (;;) {
        const ssize_t n = ::read(file.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return text;
        // The file may grow while it is read.
        if (text.size() + static_cast<std::size_t>(n) > limit)
            return std::nullopt;
        text.append(chunk, static_cast<std::size_t>(n));
    }
}

} // namespace lumaro
