// A program file opened once and checked on its descriptor, so what runs is the very file that was checked.
#pragma once

#include "FileDescriptor.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lumaro {

/// Move-only; owns its descriptor (close-on-exec), which a runner executes in place of the path.
class CheckedProgram {
public:
    /// Opens `name` in the folder `root`/`folders`..., each step without following a link. `root`, every
    /// folder below it and the file belong to us or root and are writable by nobody else, and the file is
    /// a regular file its owner may execute: nothing otherwise, so no other user can change what runs.
    static std::optional<CheckedProgram>
    open(const std::filesystem::path& root, const std::vector<std::string>& folders, const std::string& name);

    /// The path it was opened at, for argv[0] and its working folder; never opened again.
    const std::filesystem::path& path() const { return path_; }
    int descriptor() const { return fd_.get(); }

private:
    CheckedProgram(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
    FileDescriptor fd_;
    std::filesystem::path path_;
};

} // namespace lumaro
