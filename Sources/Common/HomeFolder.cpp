// The user's home folder: HOME when it is set and absolute, otherwise the password entry.
#include "HomeFolder.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lumaro {

std::optional<std::filesystem::path> HomeFolder::current() {
    auto home = path();
    if (home.empty())
        return std::nullopt;
    return std::filesystem::path(std::move(home));
}

std::string HomeFolder::path() {
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (!found || !found->pw_dir || found->pw_dir[0] != '/')
        return {};
    return found->pw_dir;
}

std::string HomeFolder::support() {
    // Without any home there is no support folder; never fall back to one at the file system's root.
    const std::string home = path();
    return home.empty() ? "" : home + "/Library/Application Support/Lumaro";
}

int HomeFolder::makeFolders(const std::string& folder) {
    if (folder.empty() || folder[0] != '/')
        return ENOENT;
    for (std::size_t at = folder.find('/', 1);; at = folder.find('/', at + 1)) {
        const std::string part = folder.substr(0, at);
        if (!part.empty() && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return errno;
        if (at == std::string::npos)
            break;
    }
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0)
        return errno;
    return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

} // namespace lumaro
