// The executable paths of running processes from /proc: this user's own processes only.
#include "Posix/ProcRunningExecutables.h"
#include "Support/TestSupport.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using lumaro::ProcRunningExecutables;

// Checks the list of running executables twice: against the real /proc, where this test must find
// itself, and against a made-up folder with one entry per case. The made-up one works because the
// reader takes the folder to scan as a parameter and needs only a status file and an exe link in
// each numbered folder.
TEST(ProcRunningExecutables, ListsThisProcess) {
    const auto self = std::filesystem::read_symlink("/proc/self/exe").string();
    const auto paths = ProcRunningExecutables().paths();
    EXPECT_NE(std::find(paths.begin(), paths.end(), self), paths.end());
    for (const auto& path : paths)
        EXPECT_FALSE(path.empty());
}

TEST(ProcRunningExecutables, OnlyThisUsersProcessesWithAnExecutable) {
    const std::string ours = std::to_string(getuid());
    // Just a number that differs from ours; no such user has to exist.
    const std::string other = std::to_string(getuid() + 1);
    struct Row {
        const char* name;
        const char* folder;
        // Without a value the file is not created, which stands for an entry that cannot be read.
        std::optional<std::string> status;
        std::optional<std::string> exe;
        bool listed;
    };
    // The four numbers of a Uid line are the real, effective, saved and file system user, in this
    // order. Only the first is compared, which the setuid row shows by having ours in the other
    // three.
    const Row rows[] = {
        {"ours", "12", "Name:\ttool\nUid:\t" + ours + "\t" + ours + "\t" + ours + "\t" + ours + "\n",
         "/opt/app/bin/tool", true},
        {"another user's, readable as root", "13",
         "Name:\temulator\nUid:\t" + other + "\t" + other + "\t" + other + "\t" + other + "\n",
         "/home/other/Android/Sdk/emulator/emulator", false},
        // The real user decides, not the effective one a setuid program runs as.
        {"another user's running a program of ours setuid", "14",
         "Uid:\t" + other + "\t" + ours + "\t" + ours + "\t" + ours + "\n", "/opt/app/bin/setuid", false},
        {"owner unknown", "15", std::nullopt, "/opt/app/bin/unknown", false},
        {"no user line", "16", "Name:\tx\n", "/opt/app/bin/nouser", false},
        {"executable deleted", "17", "Uid:\t" + ours + "\t" + ours + "\t" + ours + "\t" + ours + "\n",
         "/opt/app/bin/old (deleted)", false},
        {"executable unreadable", "18", "Uid:\t" + ours + "\t" + ours + "\t" + ours + "\t" + ours + "\n",
         std::nullopt, false},
        {"not a process", "self", "Uid:\t" + ours + "\t" + ours + "\t" + ours + "\t" + ours + "\n",
         "/opt/self", false},
    };
    lumaro::test::TempDir proc;
    std::vector<std::string> expected;
    for (const Row& row : rows) {
        std::filesystem::create_directories(proc / row.folder);
        if (row.status)
            std::ofstream(proc / row.folder / "status") << *row.status;
        // The targets do not exist, so these links dangle. The path has to come from the link's
        // text and not from following it. The ending " (deleted)" is what Linux adds once the file
        // is gone.
        if (row.exe)
            std::filesystem::create_symlink(*row.exe, proc / row.folder / "exe");
        if (row.listed)
            expected.push_back(*row.exe);
    }
    // Runs after all folders are in place, so one scan sees all cases side by side.
    auto paths = ProcRunningExecutables(proc.path()).paths();
    for (const Row& row : rows)
        if (row.exe)
            EXPECT_EQ(std::ranges::count(paths, *row.exe), row.listed ? 1 : 0) << row.name;
    // Catches paths that belong to no row, which the counts above would miss. Only one row is
    // listed, so the order of the scan does not matter.
    EXPECT_EQ(paths, expected);
    // A folder that does not exist gives an empty list and no exception.
    EXPECT_TRUE(ProcRunningExecutables(proc / "missing").paths().empty());
}
