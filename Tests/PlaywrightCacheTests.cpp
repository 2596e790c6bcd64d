// Where Playwright's browsers are on Linux, and which executables there are Chrome for Testing.
#include "Bundles/ExecutableBundle.h"
#include "Bundles/PlistBundleReader.h"
#include "Posix/PlaywrightCache.h"
#include "Support/ScriptFile.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

namespace lumaro {
namespace {

using test::ScopedEnv;
namespace fs = std::filesystem;

// Tests the cache folder lookup, the recognition of Chrome by its path, and what the bundle
// readers make of a build folder. The first two tests are tables of literal paths that need not
// exist, since only the environment and the text of the path decide. The last one builds a folder
// in a temporary directory, because there the reader opens it and looks at the executable itself.
TEST(PlaywrightCache, FollowsTheXdgCacheRule) {
    struct Row {
        const char* name;
        std::optional<std::string> xdg;
        fs::path expected;
    };
    const Row rows[] = {
        {"unset", std::nullopt, "/home/me/.cache/ms-playwright"},
        {"absolute", "/var/cache/me", "/var/cache/me/ms-playwright"},
        {"relative is ignored", "cache", "/home/me/.cache/ms-playwright"},
        {"empty is ignored", "", "/home/me/.cache/ms-playwright"},
    };
    // Pinned for the whole table, because three of the four rows expect the fallback below it.
    ScopedEnv home("HOME", "/home/me");
    for (const auto& row : rows) {
        ScopedEnv xdg("XDG_CACHE_HOME", row.xdg);
        EXPECT_EQ(PlaywrightCache::folder(), row.expected) << row.name;
    }
}

TEST(PlaywrightCache, RecognisesOnlyChromeInAChromiumBuildFolder) {
    struct Row {
        const char* path;
        bool chrome;
    };
    // Each false row differs from the first in one part of the path: file name, platform folder,
    // build number, browser name or cache folder.
    const Row rows[] = {
        {"/c/ms-playwright/chromium-1200/chrome-linux64/chrome", true},
        {"/c/ms-playwright/chromium-1200/chrome-linux64/chrome_crashpad_handler", false},
        {"/c/ms-playwright/chromium-1200/chrome-linux/chrome", false},
        {"/c/ms-playwright/chromium-beta/chrome-linux64/chrome", false},
        {"/c/ms-playwright/chromium_headless_shell-1200/chrome-linux64/chrome", false},
        {"/c/elsewhere/chromium-1200/chrome-linux64/chrome", false},
    };
    for (const auto& row : rows) {
        const auto folder = PlaywrightCache::chromeHolding(row.path);
        EXPECT_EQ(folder.has_value(), row.chrome) << row.path;
        if (folder) {
            // The folder is the direct parent, so chrome-linux64 and not chromium-1200 above it.
            EXPECT_EQ(*folder, fs::path(row.path).parent_path());
        }
    }
}

TEST(PlaywrightCache, TheBundleReaderKnowsTheLinuxBuildFolder) {
    test::TempDir dir;
    const fs::path build = dir / "ms-playwright/chromium-1200/chrome-linux64";
    test::writeScript(build / "chrome", "exit 0\n");
    const auto info = PlistBundleReader().open(build);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->identifier, "com.google.chrome.for.testing");
    EXPECT_EQ(info->executable, build / "chrome");

    // A running `chrome` there has that identifier and the build folder as its bundle.
    const auto running = ExecutableBundle::of(build / "chrome");
    ASSERT_TRUE(running);
    EXPECT_EQ(running->folder, build);
    EXPECT_EQ(running->identifier, "com.google.chrome.for.testing");

    // A link in place of the executable is not the build's own.
    fs::remove(build / "chrome");
    // The target is a working script outside the build, so the link resolves and only its being a
    // link costs the identifier.
    test::writeScript(dir / "real-chrome", "exit 0\n");
    fs::create_symlink(dir / "real-chrome", build / "chrome");
    EXPECT_FALSE(PlistBundleReader().open(build)->identifier);
}

} // namespace
} // namespace lumaro
