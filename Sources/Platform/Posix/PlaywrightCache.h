// Where Playwright keeps its browsers on Linux, and how a Chrome for Testing build there is recognised.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace lumaro {

struct PlaywrightCache {
    /// The bundle identifier a Chrome for Testing build of the cache counts as.
    static constexpr std::string_view chromeIdentifier = "com.google.chrome.for.testing";

    /// `$XDG_CACHE_HOME/ms-playwright`, or `<home>/.cache/ms-playwright` when XDG_CACHE_HOME is unset or not
    /// absolute; empty when there is neither.
    static std::filesystem::path folder();

    /// The build folder (`<cache>/chromium-N/chrome-linux64`) of the newest Chrome for Testing that may run:
    /// no link anywhere on the way, and the cache folder, the entry, its build folder and the executable
    /// `chrome` there ours or root's and writable by no one else, `chrome` a regular file we may execute. An
    /// entry that fails is skipped. Nothing when none passes.
    static std::optional<std::filesystem::path> newestChrome();

    /// True for a cache entry name of the form "chromium-" followed by decimal digits.
    static bool chromiumEntry(std::string_view name);

    /// The `…/ms-playwright/chromium-N/chrome-linux64` folder when `executable` is its `chrome`.
    static std::optional<std::filesystem::path> chromeHolding(const std::filesystem::path& executable);
};

} // namespace lumaro
