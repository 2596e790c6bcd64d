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

    /// True for a cache entry name of the form "chromium-" followed by decimal digits.
    static bool chromiumEntry(std::string_view name);

    /// The `…/ms-playwright/chromium-N/chrome-linux64` folder when `executable` is its `chrome`.
    static std::optional<std::filesystem::path> chromeHolding(const std::filesystem::path& executable);
};

} // namespace lumaro
