// Browser profile folders that an earlier Lumaro of this user left in the temporary folder, removed at
// start-up once nothing runs that uses them.
#include "Posix/StaleProfiles.h"

#include "Posix/OwnedDescriptor.h"
#include "Uuid.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace lumaro {

namespace {

constexpr std::string_view prefix = "Lumaro-";
/// Deeper than any browser profile goes; what lies below is left rather than risking the stack.
constexpr int deepest = 64;

bool profileName(const std::string& name) {
    if (!name.starts_with(prefix))
        return false;
    const auto uuid = Uuid::parse(std::string_view(name).substr(prefix.size()));
    return uuid && uuid->text() == name.substr(prefix.size());
}

/// One of our own profile folders that has not changed for `quiet`.
bool ours(const OwnedDescriptor& folder, std::chrono::seconds quiet) {
    const auto info = folder.status();
    if (!info || !S_ISDIR(info->st_mode) || info->st_uid != ::geteuid() || (info->st_mode & 07777) != 0700)
        return false;
    return std::time(nullptr) - info->st_mtime >= quiet.count();
}

/// Everything in the folder open at `folder`, depth first; links and files are unlinked, never followed.
/// False when something is left.
bool empty(const OwnedDescriptor& folder, int depth) {
    if (depth > deepest)
        return false;
    bool all = true;
    for (const auto& name : folder.entries()) {
        // Linux refuses to unlink a folder with EISDIR; anything else is gone now, links included.
        if (::unlinkat(folder.get(), name.c_str(), 0) == 0)
            continue;
        if (errno != EISDIR) {
            all = false;
            continue;
        }
        const auto inner = OwnedDescriptor::folder(folder.get(), name, true);
        if (!inner || !empty(inner, depth + 1) || ::unlinkat(folder.get(), name.c_str(), AT_REMOVEDIR) != 0)
            all = false;
    }
    return all;
}

/// The whole command line of a process, at most 1 MiB; empty when it cannot be read.
std::string commandLine(int proc, const std::string& pid) {
    const int fd = ::openat(proc, (pid + "/cmdline").c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return {};
    std::string text;
    char chunk[8192];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || text.size() > (1u << 20))
            break;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

} // namespace

std::optional<std::vector<std::string>> StaleProfiles::mentions() {
    std::vector<std::string> found;
    const auto proc = OwnedDescriptor::folder(AT_FDCWD, "/proc", true);
    const std::string self = std::to_string(::getpid());
    bool seen = false;
    for (const auto& pid : proc.entries()) {
        seen = seen || pid == self;
        if (pid.empty() || !std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        if (auto line = commandLine(proc.get(), pid); line.find(prefix) != std::string::npos)
            found.push_back(std::move(line));
    }
    if (!seen)
        return std::nullopt;
    return found;
}

std::vector<std::string> StaleProfiles::remove(const std::filesystem::path& folder,
                                               std::chrono::seconds quiet) {
    std::vector<std::string> removed;
    const auto parent = OwnedDescriptor::folder(AT_FDCWD, folder.string(), true);
    std::vector<std::pair<std::string, OwnedDescriptor>> candidates;
    for (const auto& name : parent.entries())
        if (profileName(name))
            if (auto profile = OwnedDescriptor::folder(parent.get(), name, true); ours(profile, quiet))
                candidates.emplace_back(name, std::move(profile));
    if (candidates.empty())
        return removed;
    // A browser names its profile folder in its command line (however it spells the path above it, the
    // UUID is that folder's alone); so does anything else started on it. Without the list nothing is known.
    const auto lines = mentions();
    if (!lines)
        return removed;
    for (const auto& [name, profile] : candidates) {
        const std::string& folder = name;
        const bool used = std::any_of(lines->begin(), lines->end(), [&](const std::string& line) {
            return line.find(folder) != std::string::npos;
        });
        if (!used && empty(profile, 0) && ::unlinkat(parent.get(), name.c_str(), AT_REMOVEDIR) == 0)
            removed.push_back(name);
    }
    return removed;
}

} // namespace lumaro
