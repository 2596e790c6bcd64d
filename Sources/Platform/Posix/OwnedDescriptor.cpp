// A file descriptor that closes itself, and the steps that open folders and files below one without
// following links.
#include "Posix/OwnedDescriptor.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace lumaro {

std::vector<std::string> OwnedDescriptor::entries() const {
    std::vector<std::string> found;
    // The listing owns and closes its own copy.
    const int copy = fd_ ? ::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0) : -1;
    DIR* listing = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!listing) {
        if (copy >= 0)
            ::close(copy);
        return found;
    }
    ::rewinddir(listing);
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            found.push_back(name);
    }
    ::closedir(listing);
    return found;
}

std::optional<struct stat> OwnedDescriptor::status() const {
    struct stat info {};
    if (!fd_ || ::fstat(fd_.get(), &info) != 0)
        return std::nullopt;
    return info;
}

OwnedDescriptor OwnedDescriptor::folder(int parent, const std::string& name, bool listable) {
    // O_PATH needs no read permission and opens nothing that could block; a listing needs a real open, which
    // O_DIRECTORY keeps from being a FIFO or a device.
    const int mode = listable ? O_RDONLY | O_NONBLOCK : O_PATH;
    return OwnedDescriptor(::openat(parent, name.c_str(), mode | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

OwnedDescriptor OwnedDescriptor::walk(const std::filesystem::path& path, bool listable) {
    const auto normal = path.lexically_normal();
    if (!normal.is_absolute())
        return {};
    std::vector<std::string> steps;
    for (const auto& part : normal.relative_path())
        if (!part.empty())
            steps.push_back(part.string());
    OwnedDescriptor at = folder(AT_FDCWD, "/", listable && steps.empty());
    for (std::size_t i = 0; at && i < steps.size(); ++i)
        at = folder(at.get(), steps[i], listable && i + 1 == steps.size());
    return at;
}

OwnedDescriptor OwnedDescriptor::entry(int parent, const std::string& name) {
    return OwnedDescriptor(::openat(parent, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
}

} // namespace lumaro
