// Which folder our temporary folders go into, with TMPDIR set to folders of ours, of root and of another
// user.
#include "Posix/TemporaryFolder.h"
#include "Support/PrivateGroup.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iostream>

namespace lumaro {
namespace {

using test::ScopedEnv;
namespace fs = std::filesystem;

// Points TMPDIR at different things and checks whether TemporaryFolder::current() returns that
// folder or falls back to /tmp. Each row's callback builds its layout in a new temporary folder
// and returns the value for TMPDIR, which is set before the call. Rows that this user or machine
// cannot run are reported on standard output and passed over, and the rest still run. A second
// test uses the real /var/tmp.
struct Row {
    const char* name;
    /// Makes what TMPDIR names; gives TMPDIR's value.
    std::function<std::optional<std::string>(const fs::path& dir)> arrange;
    /// TMPDIR itself (without a trailing slash) is used; otherwise /tmp.
    bool used;
    /// Hands the folder to another user or group, which only root can do.
    bool needsRoot = false;
    /// Why this machine lacks what the row needs; empty when it has it.
    std::function<std::string()> missing = [] { return std::string(); };
};

/// A folder `tmp` in `dir` with `mode`, owned by `owner` and `group` (-1: as made).
std::string folder(const fs::path& dir, mode_t mode, uid_t owner = ::geteuid(),
                   gid_t group = static_cast<gid_t>(-1)) {
    const auto path = dir / "tmp";
    fs::create_directory(path);
    // A group of -1 tells chown to leave the group alone. Giving the folder to another owner takes
    // root, hence needsRoot in those rows.
    EXPECT_EQ(::chown(path.c_str(), owner, group), 0);
    // Sets the exact bits, which create_directory would not: a umask of 022 turns 0777 into 0755.
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
    return path.string();
}

// The account's login group, which can differ from the group the process runs with; that one is
// used when the user has no account entry.
gid_t primaryGroup() {
    const passwd* account = ::getpwuid(::geteuid());
    return account ? account->pw_gid : ::getegid();
}

TEST(TemporaryFolder, TmpdirOnlyWhereNoOneElseCanTakeWhatWeMake) {
    constexpr uid_t nobody = 65534;
    // A nullopt leaves TMPDIR unset, while "" sets it to an empty value. The sticky bit decides
    // between 0777, refused, and 01777, accepted: it keeps other users from renaming or deleting
    // entries that are not theirs. It does not help when the folder's owner is another ordinary
    // user, who may still do so.
    const Row rows[] = {
        {"unset", [](const fs::path&) { return std::nullopt; }, false},
        {"empty", [](const fs::path&) { return ""; }, false},
        {"relative", [](const fs::path&) { return "tmp"; }, false},
        {"missing", [](const fs::path& d) { return (d / "tmp").string(); }, false},
        {"ours, private", [](const fs::path& d) { return folder(d, 0700); }, true},
        {"ours, with a trailing slash", [](const fs::path& d) { return folder(d, 0700) + "/"; }, true},
        {"ours, writable by a group not ours",
         [](const fs::path& d) { return folder(d, 0770, ::geteuid(), 100); }, false, true},
        {"ours, writable by our private group",
         [](const fs::path& d) { return folder(d, 0770, ::geteuid(), primaryGroup()); }, true, false,
         [] { return test::PrivateGroup::missing(::geteuid()); }},
        {"ours, writable by all", [](const fs::path& d) { return folder(d, 0777); }, false},
        {"ours, writable by all and sticky", [](const fs::path& d) { return folder(d, 01777); }, true},
        {"another user's, private", [](const fs::path& d) { return folder(d, 0700, nobody); }, false, true},
        {"another user's, writable by all", [](const fs::path& d) { return folder(d, 0777, nobody); }, false,
         true},
        {"another user's, sticky", [](const fs::path& d) { return folder(d, 01777, nobody); }, false, true},
        {"a link to a folder of ours",
         [](const fs::path& d) {
             // The target would be accepted under its own path, so the link is what gets refused.
             const auto real = folder(d, 0700);
             fs::create_directory_symlink(real, d / "link");
             return (d / "link").string();
         },
         false},
        {"a link with a trailing slash",
         [](const fs::path& d) {
             // A trailing slash makes even lstat follow the link, so this row fails if the path is
             // examined with its slash on.
             const auto real = folder(d, 0700);
             fs::create_directory_symlink(real, d / "link");
             return (d / "link/").string();
         },
         false},
        {"a file",
         [](const fs::path& d) {
             std::ofstream(d / "tmp") << "x";
             return (d / "tmp").string();
         },
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Moves on to the next row; GTEST_SKIP would end the whole test here.
        if (row.needsRoot && ::geteuid() != 0) {
            std::cout << "skipped without root: " << row.name << "\n";
            continue;
        }
        if (const auto missing = row.missing(); !missing.empty()) {
            std::cout << "skipped, " << missing << ": " << row.name << "\n";
            continue;
        }
        // Made before TMPDIR changes for this row. Locals are destroyed in reverse order, so tmp
        // goes before this folder does.
        test::TempDir dir;
        const auto value = row.arrange(dir.path());
        ScopedEnv tmp("TMPDIR", value);
        // The row with a trailing slash also expects the path without it.
        EXPECT_EQ(TemporaryFolder::current(), row.used ? dir / "tmp" : fs::path("/tmp"));
    }
}

TEST(TemporaryFolder, RootsStickyFolderIsUsed) {
    struct stat info {};
    // lstat makes a /var/tmp that is itself a link count as unsuitable, and the test is then
    // skipped.
    if (::lstat("/var/tmp", &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != 0 ||
        !(info.st_mode & S_ISVTX))
        GTEST_SKIP() << "/var/tmp is not root's sticky folder here";
    ScopedEnv tmp("TMPDIR", "/var/tmp");
    EXPECT_EQ(TemporaryFolder::current(), fs::path("/var/tmp"));
}

} // namespace
} // namespace lumaro
