// The home folder rule and the private folders made in it.
#include "HomeFolder.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

using namespace lumaro;
using lumaro::test::ScopedEnv;
using lumaro::test::TempDir;

namespace {

mode_t modeOf(const std::filesystem::path& p) {
    struct stat info {};
    return stat(p.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(HomeFolder, AbsoluteHomeWinsElseThePasswordEntry) {
    const std::string entry = getpwuid(getuid())->pw_dir;
    for (const auto& [home, expected] :
         std::vector<std::pair<std::optional<std::string>, std::string>>{{"/tmp/some-home", "/tmp/some-home"},
                                                                         {"relative/home", entry},
                                                                         {"", entry},
                                                                         {std::nullopt, entry}}) {
        ScopedEnv env("HOME", home);
        EXPECT_EQ(HomeFolder::path(), expected) << home.value_or("(unset)");
    }
    ScopedEnv env("HOME", "/tmp/some-home");
    EXPECT_EQ(HomeFolder::support(), "/tmp/some-home/Library/Application Support/Lumaro");
}

TEST(HomeFolder, MakesMissingFoldersPrivateAndLeavesExistingOnes) {
    TempDir dir;
    std::filesystem::create_directory(dir / "Library");
    chmod((dir / "Library").c_str(), 0755);
    const auto target = dir / "Library/Application Support/Lumaro";
    EXPECT_EQ(HomeFolder::makeFolders(target.string()), 0);
    EXPECT_EQ(modeOf(dir / "Library"), 0755u);
    EXPECT_EQ(modeOf(dir / "Library/Application Support"), 0700u);
    EXPECT_EQ(modeOf(target), 0700u);
    EXPECT_EQ(HomeFolder::makeFolders(target.string()), 0) << "an existing folder is fine";

    std::ofstream(dir / "file") << "x";
    EXPECT_EQ(HomeFolder::makeFolders((dir / "file").string()), ENOTDIR);
    EXPECT_EQ(HomeFolder::makeFolders("relative/folder"), ENOENT);
}

} // namespace
