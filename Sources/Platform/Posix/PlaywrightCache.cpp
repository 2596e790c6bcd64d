// Where Playwright keeps its browsers on Linux, and how a Chrome for Testing build there is recognised.
#include "Posix/PlaywrightCache.h"

#include "HomeFolder.h"

#include <cstdlib>

namespace lumaro {

std::filesystem::path PlaywrightCache::folder() {
    // The place Playwright itself uses on Linux.
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/')
        return std::filesystem::path(cache) / "ms-playwright";
    const auto home = HomeFolder::current();
    if (!home)
        return {};
    return *home / ".cache/ms-playwright";
}

bool PlaywrightCache::chromiumEntry(std::string_view name) {
    constexpr std::string_view prefix = "chromium-";
    if (!name.starts_with(prefix) || name.size() == prefix.size())
        return false;
    for (const char c : name.substr(prefix.size()))
        if (c < '0' || c > '9')
            return false;
    return true;
}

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
