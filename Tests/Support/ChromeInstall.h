// A Chrome for Testing installation in a Playwright cache made from Debian's chromium by hard links.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace lumaro::test {

/// Hard-links every file of /usr/lib/chromium into `<cache>/chromium-1200/chrome-linux64/`, with `chrome`
/// a link of `chromium`: no symbolic link on the way, the resources beside the executable, and
/// /proc/PID/exe naming the cache path. Returns the chrome-linux64 folder; empty with `error` set on failure.
inline std::filesystem::path installChrome(const std::filesystem::path& cache, std::string& error) {
    namespace fs = std::filesystem;
    const fs::path source = "/usr/lib/chromium";
    const fs::path build = cache / "chromium-1200" / "chrome-linux64";
    std::error_code code;
    fs::create_directories(build, code);
    for (auto it = fs::recursive_directory_iterator(source, code);
         !code && it != fs::recursive_directory_iterator(); it.increment(code)) {
        const fs::path relative = fs::relative(it->path(), source);
        const fs::path target = build / (relative == "chromium" ? fs::path("chrome") : relative);
        if (it->is_directory())
            fs::create_directories(target, code);
        else if (it->is_symlink())
            fs::copy_symlink(it->path(), target, code);
        else
            fs::create_hard_link(it->path(), target, code);
    }
    if (code) {
        error = "cannot link chromium into the cache: " + code.message();
        return {};
    }
    return build;
}

} // namespace lumaro::test
