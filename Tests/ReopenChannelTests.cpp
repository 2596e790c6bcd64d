// A second start reaching the running instance.
#include "Posix/ReopenChannel.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using namespace lumaro;

// Plays both ends of the socket through which a second start reaches the running instance:
// listen() creates the socket file, notify() connects to it by path and accept() takes a waiting
// request. The later tests settle which channel may remove the file and that notify() returns even
// if no request is ever taken.
TEST(ReopenChannel, NotifyReachesTheListenerAndFailsWithoutOne) {
    lumaro::test::TempDir dir;
    const std::string path = dir / "reopen.sock";
    EXPECT_FALSE(ReopenChannel::notify(path));
    int error = 0;
    auto channel = ReopenChannel::listen(path, error);
    ASSERT_TRUE(channel) << error;
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // On Linux, connecting to a socket file needs write permission on it, so mode 0600 keeps other
    // ordinary users out.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    EXPECT_TRUE(ReopenChannel::notify(path));
    pollfd fd{channel->descriptor(), POLLIN, 0};
    ASSERT_EQ(poll(&fd, 1, 2000), 1);
    EXPECT_TRUE(channel->accept());
    // With nothing waiting, accept() has to return false at once; a blocking call would hang the
    // test here.
    EXPECT_FALSE(channel->accept()) << "one request, one reopen";

    channel.reset();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(ReopenChannel::notify(path));
}

TEST(ReopenChannel, LeftOverSocketIsReplacedAndAReplacedFileIsNotRemoved) {
    lumaro::test::TempDir dir;
    const std::string path = dir / "reopen.sock";
    int error = 0;
    auto first = ReopenChannel::listen(path, error);
    ASSERT_TRUE(first);
    // A later holder of the lock takes over the path; the old channel must not remove the new file.
    auto second = ReopenChannel::listen(path, error);
    ASSERT_TRUE(second) << error;
    // first goes only after second has taken over the path, so a removal by name alone would
    // delete second's file.
    first.reset();
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_TRUE(ReopenChannel::notify(path));
}

TEST(ReopenChannel, NotifyGivesUpOnAnInstanceThatStoppedAccepting) {
    lumaro::test::TempDir dir;
    const std::string path = dir / "reopen.sock";
    int error = 0;
    auto channel = ReopenChannel::listen(path, error);
    ASSERT_TRUE(channel) << error;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    // The instance never accepts: fill its backlog.
    std::vector<int> queued;
    for (int i = 0; i < 16; ++i) {
        // The sockets are non-blocking, so connecting to a full queue returns at once and the loop
        // cannot hang.
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        queued.push_back(fd);
    }
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_FALSE(ReopenChannel::notify(path));
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
    for (const int fd : queued)
        close(fd);
}
