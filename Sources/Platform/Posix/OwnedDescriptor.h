// A file descriptor that closes itself, and the steps that open folders and files below one without
// following links.
#pragma once

#include "FileDescriptor.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lumaro {

class OwnedDescriptor {
public:
    OwnedDescriptor() = default;
    explicit OwnedDescriptor(int fd) : fd_(fd) {}

    int get() const { return fd_.get(); }
    explicit operator bool() const { return fd_.valid(); }

    /// The names in the folder open here, "." and ".." left out; empty when it cannot be listed.
    std::vector<std::string> entries() const;

    /// What the descriptor refers to; nothing when fstat fails.
    std::optional<struct stat> status() const;

    /// The folder `name` in the folder `parent` (AT_FDCWD for a path), not a link to one; `listable` opens
    /// it for reading its entries, otherwise only for walking on and fstat. Invalid on failure (errno set).
    static OwnedDescriptor folder(int parent, const std::string& name, bool listable = false);

    /// The folder at the absolute `path`, reached from the root one folder at a time with no link anywhere on
    /// the way (the path is read lexically, so "." and ".." do not count as links). Invalid when a step
    /// fails.
    static OwnedDescriptor walk(const std::filesystem::path& path, bool listable = false);

    /// `name` in the folder `parent` itself, whatever it is (a link is not followed), for fstat only.
    static OwnedDescriptor entry(int parent, const std::string& name);

private:
    FileDescriptor fd_;
};

} // namespace lumaro
