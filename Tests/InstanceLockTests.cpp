// The instance lock: one holder at a time, free again when the holder goes.
#include "Posix/InstanceLock.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>

using namespace lumaro;

// Runs the instance lock on real files, checking what a take returns, which error it reports and
// when the lock comes free. One test stays inside a single process, one forks a holder, and the
// last sets a brief foreign lock against a take.
TEST(InstanceLock, SecondTakerIsRefusedUntilTheFirstGoes) {
    lumaro::test::TempDir dir;
    const std::string path = dir / "app.lock";
    EXPECT_FALSE(InstanceLock::held(path));
    int error = 0;
    auto first = InstanceLock::take(path, error);
    ASSERT_TRUE(first) << error;
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(InstanceLock::held(path));

    auto second = InstanceLock::take(path, error);
    EXPECT_FALSE(second);
    EXPECT_EQ(error, EWOULDBLOCK);

    first.reset();
    EXPECT_FALSE(InstanceLock::held(path));
    EXPECT_TRUE(InstanceLock::take(path, error));
}

TEST(InstanceLock, AnotherProcessSeesTheLockAndAnExitedHolderFreesIt) {
    lumaro::test::TempDir dir;
    const std::string path = dir / "check.lock";
    int toChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    const pid_t child = fork();
    if (child == 0) {
        // The child must drop its own write end, or its read would never see the end of the pipe.
        close(toChild[1]);
        int error = 0;
        auto lock = InstanceLock::take(path, error);
        char byte;
        // Hold until the parent has looked, then exit without releasing explicitly.
        [[maybe_unused]] auto n = read(toChild[0], &byte, 1);
        // _exit skips destructors, so the kernel frees the lock by closing the child's
        // descriptors.
        _exit(lock ? 0 : 1);
    }
    close(toChild[0]);
    // Waits at most 200 times 10 ms, about two seconds, for the child to take the lock.
    for (int i = 0; i < 200 && !InstanceLock::held(path); ++i)
        usleep(10000);
    EXPECT_TRUE(InstanceLock::held(path));
    int error = 0;
    EXPECT_FALSE(InstanceLock::take(path, error));
    close(toChild[1]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(InstanceLock::held(path));
}

TEST(InstanceLock, MissingFolderIsAnError) {
    int error = 0;
    EXPECT_FALSE(InstanceLock::take("/nonexistent-lumaro/app.lock", error));
    EXPECT_EQ(error, ENOENT);
}

TEST(InstanceLock, AMomentaryProbeIsNotARunningInstance) {
    lumaro::test::TempDir dir;
    const std::string path = dir / "app.lock";
    int error = 0;
    // The returned holder dies with this statement, leaving the file behind for the open below,
    // which does not create it.
    ASSERT_TRUE(InstanceLock::take(path, error));
    // A probe elsewhere holds the lock for a moment, as the connector's check does.
    const int probe = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    ASSERT_EQ(flock(probe, LOCK_SH | LOCK_NB), 0);
    std::thread release([probe] {
        usleep(30000);
        close(probe);
    });
    // The probe's shared lock lasts about 30 ms, so a take that gave up at the first refusal would
    // fail here.
    const auto lock = InstanceLock::take(path, error);
    release.join();
    EXPECT_TRUE(lock) << error;
}
