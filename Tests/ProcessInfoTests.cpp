// Process facts read from /proc.
#include "Posix/ProcessInfo.h"

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Compares the facts read for a process with what the system says about the test itself, about ids
// without a process and about a child that is spawned, killed and reaped in turn.
extern char** environ;

namespace lumaro {
namespace {

TEST(ProcessInfo, ReadsThisProcess) {
    const auto self = ProcessInfo::read(static_cast<int32_t>(getpid()));
    ASSERT_TRUE(self);
    EXPECT_EQ(self->parent, getppid());
    EXPECT_FALSE(self->zombie);
    EXPECT_GT(self->started, 0);
    char path[4096] = {};
    // readlink adds no terminator; the zeroed buffer and the one byte held back keep path a valid
    // C string.
    ASSERT_GT(readlink("/proc/self/exe", path, sizeof path - 1), 0);
    EXPECT_EQ(self->executable, path);
    // Linux keeps at most 15 characters of a command name. "ProcessInfoTests" has 16, so
    // "ProcessInfoTest" is expected.
    EXPECT_EQ(self->command, std::string("ProcessInfoTests").substr(0, 15));
}

TEST(ProcessInfo, NothingForProcessesThatDoNotExist) {
    EXPECT_FALSE(ProcessInfo::read(0));
    EXPECT_FALSE(ProcessInfo::read(-1));
    EXPECT_FALSE(ProcessInfo::read(0x3fffffff));
}

TEST(ProcessInfo, SeesChildrenAndTheirZombies) {
    pid_t child = 0;
    char sleepPath[] = "/bin/sleep";
    char seconds[] = "30";
    char* argv[] = {sleepPath, seconds, nullptr};
    ASSERT_EQ(posix_spawn(&child, sleepPath, nullptr, nullptr, argv, environ), 0);
    const auto children = ProcessInfo::children(static_cast<int32_t>(getpid()));
    EXPECT_NE(std::find(children.begin(), children.end(), child), children.end());
    const auto running = ProcessInfo::read(child);
    ASSERT_TRUE(running);
    EXPECT_FALSE(running->zombie);

    kill(child, SIGKILL);
    // The zombie stays until it is reaped: wait for the state without reaping.
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    const auto ended = ProcessInfo::read(child);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(ended->zombie);
    // Reaping removes the last trace of the child, so the same id must then read as nothing.
    waitpid(child, nullptr, 0);
    EXPECT_FALSE(ProcessInfo::read(child));
}

} // namespace
} // namespace lumaro
