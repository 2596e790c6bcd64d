// Tells whether anything changed in a set of folders and files: a folder's entries made, removed, renamed or
// given other attributes, a file written, either of them removed or moved.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace lumaro {

class PathWatch {
public:
    /// Nothing when the system gives no watch.
    static std::unique_ptr<PathWatch> make();
    ~PathWatch();
    PathWatch(const PathWatch&) = delete;
    PathWatch& operator=(const PathWatch&) = delete;

    /// Watches `path`, a folder for its entries or a file for its contents (a link is followed); 0, or the
    /// error (ENOENT and ENOTDIR when it is missing, which a watch on the folder above reports when that
    /// changes).
    int add(const std::string& path);
    /// Whether anything happened since the last call; forgets it. Reports the system lost count as a
    /// change too.
    bool changed();

    /// Every folder from the root down to `path` itself, for an absolute path; nothing otherwise.
    static std::vector<std::string> along(const std::string& path);

private:
    explicit PathWatch(int fd) : fd_(fd) {}
    int fd_;
};

} // namespace lumaro
