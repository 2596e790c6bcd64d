// Where Playwright keeps its browsers on Linux, and how a Chrome for Testing build there is recognised.
#include "Posix/PlaywrightCache.h"

#include "HomeFolder.h"
#include "NewestVersionFirst.h"
#include "Posix/OwnedDescriptor.h"
#include "Posix/WritableByOthers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace lumaro {

namespace {

/// Ours or root's, and no one else may change it.
bool guarded(const struct stat& info, WritableByOthers& writableByOthers) {
    return (info.st_uid == ::geteuid() || info.st_uid == 0) && !writableByOthers(info);
}

// An invalid descriptor has no status, so a folder that failed to open is refused here and callers
// can pass it on unchecked.
bool guardedFolder(const OwnedDescriptor& folder, WritableByOthers& writableByOthers) {
    const auto info = folder.status();
    return info && S_ISDIR(info->st_mode) && guarded(*info, writableByOthers);
}

bool inGroup(gid_t group) {
    if (group == ::getegid())
        return true;
    // Called with size 0, getgroups only returns the count; its -1 on failure becomes an empty
    // list.
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
    const int count = ::getgroups(static_cast<int>(groups.size()), groups.data());
    return count > 0 && std::find(groups.begin(), groups.begin() + count, group) != groups.begin() + count;
}

/// The execute permission the kernel would apply to our effective user.
bool executableByUs(const struct stat& info) {
    if (::geteuid() == 0)
        return (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
    // The first class that matches decides alone: our own file with mode 0655 is not executable
    // for us, although group and others have the bit.
    if (info.st_uid == ::geteuid())
        return (info.st_mode & S_IXUSR) != 0;
    if (inGroup(info.st_gid))
        return (info.st_mode & S_IXGRP) != 0;
    return (info.st_mode & S_IXOTH) != 0;
}

/// The entry's build may run: each step opened below the one before, checked on its own descriptor.
bool runnable(const OwnedDescriptor& cache, const std::string& entry, WritableByOthers& writableByOthers) {
    // Each step goes through the descriptor just checked, so renaming a folder on the path cannot
    // swap it between its check and the next open.
    const auto version = OwnedDescriptor::folder(cache.get(), entry);
    if (!guardedFolder(version, writableByOthers))
        return false;
    const auto build = OwnedDescriptor::folder(version.get(), "chrome-linux64");
    if (!guardedFolder(build, writableByOthers))
        return false;
    // A link named chrome is opened as the link itself, so the regular-file test below refuses it.
    const auto chrome = OwnedDescriptor::entry(build.get(), "chrome");
    const auto info = chrome.status();
    return info && S_ISREG(info->st_mode) && guarded(*info, writableByOthers) && executableByUs(*info);
}

} // namespace

std::filesystem::path PlaywrightCache::folder() {
    // The place Playwright itself uses on Linux.
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/')
        return std::filesystem::path(cache) / "ms-playwright";
    const auto home = HomeFolder::current();
    if (!home)
        return {};
    return *home / ".cache/ms-playwright";
}

std::optional<std::filesystem::path> PlaywrightCache::newestChrome() {
    const auto cache = folder().lexically_normal();
    if (cache.empty())
        return std::nullopt;
    // Opened for reading because entries() lists it; a link anywhere in the path, the home folder
    // included, leaves it invalid.
    const auto root = OwnedDescriptor::walk(cache, true);
    WritableByOthers writableByOthers;
    if (!guardedFolder(root, writableByOthers))
        return std::nullopt;
    std::vector<std::filesystem::path> entries;
    for (const auto& name : root.entries())
        if (chromiumEntry(name))
            entries.push_back(cache / name);
    // The listing has no fixed order; once sorted, the first entry that passes is the newest
    // usable one and the loop can stop there.
    std::stable_sort(entries.begin(), entries.end(), newestVersionFirst);
    for (const auto& entry : entries)
        if (runnable(root, entry.filename().string(), writableByOthers))
            return entry / "chrome-linux64";
    return std::nullopt;
}

bool PlaywrightCache::chromiumEntry(std::string_view name) {
    constexpr std::string_view prefix = "chromium-";
    // A bare "chromium-" has no characters for the loop to reject, so its length is tested here.
    if (!name.starts_with(prefix) || name.size() == prefix.size())
        return false;
    for (const char c : name.substr(prefix.size()))
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Compares names only and reads nothing from disk: for
// /x/ms-playwright/chromium-12/chrome-linux64/chrome, build ends in chrome-linux64, version in
// chromium-12 and its parent in ms-playwright. A match does not mean that the file exists or may
// run.
std::optional<std::filesystem::path> PlaywrightCache::chromeHolding(const std::filesystem::path& executable) {
    if (executable.filename() != "chrome")
        return std::nullopt;
    const auto build = executable.parent_path();
    const auto version = build.parent_path();
    if (build.filename() != "chrome-linux64" || !chromiumEntry(version.filename().string()) ||
        version.parent_path().filename() != "ms-playwright")
        return std::nullopt;
    return build;
}

} // namespace lumaro
