// The support folder is checked before anything is made in it: links, open modes and other owners.
#include "Support/TestSupport.h"
#include "SupportFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>

using namespace lumaro;
namespace fs = std::filesystem;

namespace {

// Runs SupportFolder::prepare on paths laid out in temporary folders and compares its result, 0 or
// an errno code, with the expected one. Each case brings a callback that arranges the path; the
// parameterized test calls it, then prepare, and then looks at the disk. The second temporary
// folder must stay empty in all cases, and a success must leave a real directory with mode 0700.
// The last test covers an existing folder with a wider mode, which is refused and left as it was.
struct FolderCase {
    const char* name;
    /// Lays out `home` before the call; `elsewhere` is a folder the support folder may point into.
    std::function<void(const fs::path& folder, const fs::path& elsewhere)> arrange;
    int expected;
    // Rows that leave this out run for any user; the row that calls chown sets it.
    bool rootOnly = false;
};

class SupportFolderCases : public testing::TestWithParam<FolderCase> {};

TEST_P(SupportFolderCases, PreparedOrRefusedWithNothingInsideTheTarget) {
    const FolderCase& c = GetParam();
    if (c.rootOnly && geteuid() != 0)
        GTEST_SKIP() << "needs root to give the folder to another user";
    lumaro::test::TempDir home, other;
    // The Missing row arranges nothing, so there prepare has to make the parent folders as well as
    // the last one.
    const fs::path folder = home / "Library/Application Support/Lumaro";
    c.arrange(folder, other.path());
    EXPECT_EQ(SupportFolder::prepare(folder.string()), c.expected);
    // Checked after refusals too: in the DanglingLink row, following the link would make "gone" in
    // here.
    EXPECT_TRUE(fs::is_empty(other.path())) << "nothing may land in the folder a link points to";
    if (c.expected == 0) {
        // lstat does not follow a link, so a link left at this path would fail the directory check
        // below.
        struct stat info {};
        ASSERT_EQ(lstat(folder.c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        // The mask drops the file type bits but keeps setuid, setgid and sticky, so 02700 would
        // fail as well.
        EXPECT_EQ(info.st_mode & 07777, 0700u);
    }
}

// Leaves the last path component free, so that a row can put a link or a plain file there.
void parents(const fs::path& folder) {
    fs::create_directories(folder.parent_path());
}

INSTANTIATE_TEST_SUITE_P(Layouts, SupportFolderCases,
                         testing::Values(FolderCase{"Missing", [](const fs::path&, const fs::path&) {}, 0},
                                         FolderCase{"OwnPrivateFolder",
                                                    [](const fs::path& f, const fs::path&) {
                                                        fs::create_directories(f);
                                                        // The mode from create_directories depends on the
                                                        // umask (022 gives 0755), so it is set explicitly.
                                                        chmod(f.c_str(), 0700);
                                                    },
                                                    0},
                                         FolderCase{"LinkToAPrivateFolder",
                                                    [](const fs::path& f, const fs::path& elsewhere) {
                                                        parents(f);
                                                        // The target has the mode that is accepted for a
                                                        // real folder, which leaves the link as the reason
                                                        // for the refusal.
                                                        chmod(elsewhere.c_str(), 0700);
                                                        fs::create_directory_symlink(elsewhere, f);
                                                    },
                                                    EACCES},
                                         FolderCase{"DanglingLink",
                                                    [](const fs::path& f, const fs::path& elsewhere) {
                                                        parents(f);
                                                        fs::create_directory_symlink(elsewhere / "gone", f);
                                                    },
                                                    ENOENT},
                                         FolderCase{"PlainFile",
                                                    [](const fs::path& f, const fs::path&) {
                                                        parents(f);
                                                        FILE* file = fopen(f.c_str(), "w");
                                                        if (file)
                                                            fclose(file);
                                                    },
                                                    EACCES},
                                         FolderCase{"AnotherUsersFolder",
                                                    [](const fs::path& f, const fs::path&) {
                                                        fs::create_directories(f);
                                                        // With the mode already right, the owner is what
                                                        // this row tests.
                                                        chmod(f.c_str(), 0700);
                                                        if (chown(f.c_str(), 65534, 65534) != 0)
                                                            ADD_FAILURE() << "chown failed";
                                                    },
                                                    EACCES, true}),
                         [](const testing::TestParamInfo<FolderCase>& info) {
                             // These names become part of the test names, so they must be unique
                             // and made of letters, digits or underscores.
                             return std::string(info.param.name);
                         });

TEST(SupportFolder, ExistingFolderIsNotTightened) {
    lumaro::test::TempDir home;
    const fs::path folder = home / "Lumaro";
    fs::create_directory(folder);
    chmod(folder.c_str(), 0750);
    EXPECT_EQ(SupportFolder::prepare(folder.string()), EACCES);
    struct stat info {};
    ASSERT_EQ(lstat(folder.c_str(), &info), 0);
    // The group bits are still there: prepare reported the folder and did not change its mode.
    EXPECT_EQ(info.st_mode & 07777, 0750u);
}

} // namespace
