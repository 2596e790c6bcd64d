// The executable paths of running processes, read from /proc/<pid>/exe.
#include "Posix/ProcRunningExecutables.h"

#include <algorithm>

namespace lumaro {

// Turns the all-digit entries of the proc folder into the targets of their exe links. An
// unreadable entry is skipped, a listing error ends the walk with what was gathered, and two
// processes of one executable give its path twice.
std::vector<std::string> ProcRunningExecutables::paths() const {
    std::vector<std::string> result;
    std::error_code error;
    std::filesystem::directory_iterator listing(proc_, error);
    for (; !error && listing != std::filesystem::directory_iterator(); listing.increment(error)) {
        const std::string name = listing->path().filename().string();
        if (name.empty() ||
            !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        std::error_code unreadable;
        const auto target = std::filesystem::read_symlink(listing->path() / "exe", unreadable);
        if (unreadable || target.empty())
            continue;
        const std::string path = target.string();
        // The kernel adds this suffix to the link's target once the file is unlinked.
        if (path.ends_with(" (deleted)"))
            continue;
        result.push_back(path);
    }
    return result;
}

} // namespace lumaro
