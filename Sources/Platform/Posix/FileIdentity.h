// The device and inode of a file, to tell whether a path still names the file we made.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace lumaro {

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;

    /// The identity of what `path` names (not following a final symbolic link); nothing when it is gone.
    static std::optional<FileIdentity> of(const std::string& path);

    /// Removes `path` only while it still names this file; true when it did.
    bool removeIfStill(const std::string& path) const;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

} // namespace lumaro
