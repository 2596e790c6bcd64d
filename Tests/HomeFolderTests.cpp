// The home folder rule: HOME when set and absolute, otherwise the password entry.
#include "HomeFolder.h"
#include "Support/TestSupport.h"

#include <cerrno>
#include <fstream>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using lumaro::HomeFolder;
using lumaro::test::ScopedEnv;
using lumaro::test::TempDir;

// Checks which source the home folder comes from, that the support folder lies beneath it, and how
// missing folders are created. The lookups are steered through HOME alone, while the folder tests
// work on real files in a temporary folder and compare permission bits and returned errno values.
TEST(HomeFolder, EnvironmentFirstThenPasswordEntry) {
    // A user without a password entry has no fallback at all.
    const passwd* entry = ::getpwuid(::getuid());
    // Worked out from this machine's own password entry, so the expected value fits whichever user
    // runs the tests; a missing or relative folder there means no result is expected.
    const std::optional<std::filesystem::path> fallback =
        entry && entry->pw_dir && entry->pw_dir[0] == '/'
            ? std::optional<std::filesystem::path>(entry->pw_dir)
            : std::nullopt;
    struct Row {
        const char* name;
        std::optional<std::string> home;
        std::optional<std::filesystem::path> expected;
    };
    const Row rows[] = {
        {"absolute", "/tmp/some home", std::filesystem::path("/tmp/some home")},
        {"relative", "relative/home", fallback},
        {"empty", "", fallback},
        {"unset", std::nullopt, fallback},
    };
    for (const auto& row : rows) {
        ScopedEnv home("HOME", row.home);
        EXPECT_EQ(HomeFolder::current(), row.expected) << row.name;
    }
}

namespace {

// Keeps the permission bits only, dropping the file type. A path that cannot be read gives 0,
// which matches none of the expected modes.
mode_t modeOf(const std::filesystem::path& p) {
    struct stat info {};
    return stat(p.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(HomeFolder, SupportFolderLiesInTheHome) {
    ScopedEnv env("HOME", "/tmp/some-home");
    EXPECT_EQ(HomeFolder::path(), "/tmp/some-home");
    EXPECT_EQ(HomeFolder::support(), "/tmp/some-home/Library/Application Support/Lumaro");
}

TEST(HomeFolder, MakesMissingFoldersPrivateAndLeavesExistingOnes) {
    TempDir dir;
    std::filesystem::create_directory(dir / "Library");
    // Set explicitly because the umask shapes the mode of a new folder. 0755 differs from the 0700
    // expected of new folders, so a changed mode would show.
    chmod((dir / "Library").c_str(), 0755);
    const auto target = dir / "Library/Application Support/Lumaro";
    EXPECT_EQ(HomeFolder::makeFolders(target.string()), 0);
    EXPECT_EQ(modeOf(dir / "Library"), 0755u);
    EXPECT_EQ(modeOf(dir / "Library/Application Support"), 0700u);
    EXPECT_EQ(modeOf(target), 0700u);
    EXPECT_EQ(HomeFolder::makeFolders(target.string()), 0) << "an existing folder is fine";

    // A regular file where the folder should be is reported as ENOTDIR, unlike the existing folder
    // above, which counts as success.
    std::ofstream(dir / "file") << "x";
    EXPECT_EQ(HomeFolder::makeFolders((dir / "file").string()), ENOTDIR);
    EXPECT_EQ(HomeFolder::makeFolders("relative/folder"), ENOENT);
}

} // namespace
