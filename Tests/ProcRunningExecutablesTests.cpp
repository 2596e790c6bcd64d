// The executable paths of running processes from /proc.
#include "Posix/ProcRunningExecutables.h"
#include "Support/TestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>

using lumaro::ProcRunningExecutables;

// Checks the list of executable paths first against the live /proc, where the test's own path must
// turn up, and then against a made-up proc folder whose few entries each stand for one case.
TEST(ProcRunningExecutables, ListsThisProcess) {
    const auto self = std::filesystem::read_symlink("/proc/self/exe").string();
    const auto paths = ProcRunningExecutables().paths();
    EXPECT_NE(std::find(paths.begin(), paths.end(), self), paths.end());
    for (const auto& path : paths)
        EXPECT_FALSE(path.empty());
}

TEST(ProcRunningExecutables, SkipsWhatIsNotAProcess) {
    lumaro::test::TempDir proc;
    std::filesystem::create_directories(proc / "12");
    std::filesystem::create_symlink("/opt/app/bin/tool", proc / "12/exe");
    std::filesystem::create_directories(proc / "13");
    std::filesystem::create_symlink("/opt/app/bin/old (deleted)", proc / "13/exe");
    std::filesystem::create_directories(proc / "14"); // exe unreadable, as for another user's process
    std::filesystem::create_directories(proc / "self");
    std::filesystem::create_symlink("/opt/self", proc / "self/exe");
    // Only folder 12 yields a path: the link in 13 ends in " (deleted)", 14 has no exe link and
    // "self" is not a process number.
    EXPECT_EQ(ProcRunningExecutables(proc.path()).paths(), std::vector<std::string>{"/opt/app/bin/tool"});
    EXPECT_TRUE(ProcRunningExecutables(proc / "missing").paths().empty());
}
