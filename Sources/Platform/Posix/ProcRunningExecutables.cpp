// The executable paths of running processes, read from /proc/<pid>/exe.
#include "Posix/ProcRunningExecutables.h"

#include <algorithm>
#include <climits>
#include <fcntl.h>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>

namespace lumaro {

namespace {

/// The real user id from a /proc/<pid>/status text; nothing when it names none.
std::optional<uid_t> realUser(int process) {
    const int file = ::openat(process, "status", O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (file < 0)
        return std::nullopt;
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(file, buffer, sizeof buffer)) > 0 && text.size() < 65536;)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(file);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("Uid:"))
            continue;
        std::istringstream fields(line.substr(4));
        unsigned long long real = 0;
        if (fields >> real && real <= UINT_MAX)
            return static_cast<uid_t>(real);
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

std::vector<std::string> ProcRunningExecutables::paths() const {
    std::vector<std::string> result;
    const uid_t ours = ::getuid();
    std::error_code error;
    std::filesystem::directory_iterator listing(proc_, error);
    for (; !error && listing != std::filesystem::directory_iterator(); listing.increment(error)) {
        const std::string name = listing->path().filename().string();
        if (name.empty() ||
            !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        // One descriptor for the process, so its owner and its executable are read of the same process.
        const int process = ::open(listing->path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        if (process < 0)
            continue;
        // Root can read every process's executable; only this user's own processes are its running apps.
        std::string path;
        if (realUser(process) == ours) {
            char target[PATH_MAX];
            const ssize_t length = ::readlinkat(process, "exe", target, sizeof target);
            if (length > 0 && static_cast<std::size_t>(length) < sizeof target)
                path.assign(target, static_cast<std::size_t>(length));
        }
        ::close(process);
        if (path.empty() || path.ends_with(" (deleted)"))
            continue;
        result.push_back(path);
    }
    return result;
}

} // namespace lumaro
