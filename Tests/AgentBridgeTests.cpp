// The agent socket server through a real socket in a temporary home folder.
#include "Bridge/AgentBridge.h"
#include "HomeFolder.h"
#include "Posix/DescriptorLimit.h"
#include "SocketAddress.h"
#include "Support/SocketClient.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

using namespace lumaro;
using namespace std::chrono_literals;
using lumaro::test::SocketClient;

namespace {

const std::string session = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
const std::string status = R"({"agent":"codex","session":")" + session + R"(","operation":"status"})";
// The bridge ends a reply with a line feed, which the constant itself does not contain.
const std::string fixed = std::string(AgentBridge::invalidReply) + "\n";

/// A status request padded with an ignored key to exactly `size` bytes of JSON.
std::string statusOfSize(std::size_t size) {
    // The 2 stands for the closing quote and brace. The head is 94 bytes, so a size of 16000 gives
    // 15904 times x, and 94 + 15904 + 2 = 16000. A size below 96 would wrap the unsigned
    // subtraction.
    const std::string head =
        R"({"agent":"codex","session":")" + session + R"(","operation":"status","pad":")";
    return head + std::string(size - head.size() - 2, 'x') + "\"}";
}

// Gives each test a home folder of its own and the ways to start a bridge and talk to it. `env` is
// declared after `home`, so HOME is restored before the folder goes. Tests keep the bridge as a
// local, so it is destroyed before the mutex and the list that its handler uses.
class AgentBridgeTest : public testing::Test {
protected:
    lumaro::test::TempDir home;
    lumaro::test::ScopedEnv env{"HOME", home.path().string()};
    std::mutex mutex;
    std::vector<std::pair<AgentRequest, std::int32_t>> handled;

    // Asked anew at each call, so a test that sets HOME again gets the paths of the new home.
    std::string folder() const { return HomeFolder::support(); }
    std::string socketPath() const { return folder() + "/app.sock"; }

    InstanceLock lock() {
        // The lock file lies in the support folder, so the folder has to exist first. A function
        // that returns a value cannot use ASSERT, hence the EXPECTs.
        EXPECT_EQ(HomeFolder::makeFolders(folder()), 0);
        int error = 0;
        auto taken = InstanceLock::take(folder() + "/test.lock", error);
        EXPECT_TRUE(taken) << error;
        return std::move(*taken);
    }

    // Leaves the result and `error` unchecked, because several tests expect the start to be
    // refused; `startWith` is for those that need it to succeed.
    std::unique_ptr<AgentBridge> start(const InstanceLock& held, int& error,
                                       std::chrono::milliseconds timeout = 2000ms) {
        AgentBridge::Handler handler = [this](AgentRequest request, std::int32_t peer,
                                              AgentBridge::Reply reply) {
            {
                // The request is recorded before the reply goes out, so a client that has its
                // answer finds the entry in `handled`. The lock is released first, so replying
                // never happens under it.
                std::lock_guard guard(mutex);
                handled.emplace_back(request, peer);
            }
            reply(nlohmann::json{{"ok", true}, {"peer", peer}});
        };
        // The test has no main loop: the handler runs on the caller's thread.
        AgentBridge::Post inline_ = [](std::function<void()> f) { f(); };
        return AgentBridge::start(held, {false, timeout}, handler, inline_, error);
    }

    /// A bridge with its own handler and main-thread stand-in.
    std::unique_ptr<AgentBridge> startWith(const InstanceLock& held, AgentBridge::Handler handler,
                                           AgentBridge::Post post,
                                           std::chrono::milliseconds timeout = 2000ms) {
        AgentBridge::Options options;
        options.timeout = timeout;
        return startWith(held, std::move(handler), std::move(post), options);
    }
    std::unique_ptr<AgentBridge> startWith(const InstanceLock& held, AgentBridge::Handler handler,
                                           AgentBridge::Post post, AgentBridge::Options options) {
        int error = 0;
        auto bridge = AgentBridge::start(held, options, std::move(handler), std::move(post), error);
        EXPECT_TRUE(bridge) << error;
        return bridge;
    }

    // Matches the JSON text exactly: nlohmann::json sorts keys, so "ok" comes before "peer", and
    // writes no spaces. The peer is this process, as the client runs in it.
    std::string handlerReply() const { return R"({"ok":true,"peer":)" + std::to_string(getpid()) + "}\n"; }

    // One connection from connect to end of stream, with `pause` between the pieces. An empty
    // string means the server closed without replying.
    std::optional<std::string> exchange(const std::vector<std::string>& pieces,
                                        std::chrono::milliseconds pause = 0ms) {
        SocketClient client(socketPath());
        EXPECT_TRUE(client.connected());
        client.write(pieces, pause);
        return client.readAll();
    }
};

TEST_F(AgentBridgeTest, ValidRequestReachesTheHandlerWithThePeerAndGetsOneLine) {
    auto held = lock();
    int error = 0;
    auto bridge = start(held, error);
    ASSERT_TRUE(bridge) << error;
    EXPECT_EQ(exchange({status + "\n"}), handlerReply());
    std::lock_guard guard(mutex);
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0].first.operation, AgentRequest::Operation::status);
    EXPECT_EQ(handled[0].first.session.text(), session);
    EXPECT_EQ(handled[0].second, getpid());
}

// A refused line still gets an answer, the fixed reply; a silent close fails the row too.
struct Line {
    const char* name;
    std::vector<std::string> pieces;
    bool accepted;
};

class AgentBridgeLines : public AgentBridgeTest, public testing::WithParamInterface<Line> {};

TEST_P(AgentBridgeLines, AcceptedOrFixedReply) {
    auto held = lock();
    int error = 0;
    auto bridge = start(held, error);
    ASSERT_TRUE(bridge) << error;
    // The pause makes it likely that the server reads the pieces separately and has to join them.
    EXPECT_EQ(exchange(GetParam().pieces, 30ms), GetParam().accepted ? handlerReply() : fixed);
}

// The limit of 16000 bytes does not count the line feed: 9000 + 7000 bytes and then the feed is
// accepted, 16001 is refused wherever the feed comes. The row of 20000 bytes without a feed must
// be answered too, so the server may not wait for the end of a line already too long. The names
// become part of the test names, so they hold letters and digits only.
INSTANTIATE_TEST_SUITE_P(
    Rows, AgentBridgeLines,
    testing::Values(
        Line{"NotJson", {"hello\n"}, false},
        Line{"DecodesButNotValid",
             {R"({"agent":"codex","session":")" + session +
              R"(","operation":"text","content":"x"})"
              "\n"},
             false},
        Line{"UnknownAgent",
             {R"({"agent":"claude","session":")" + session +
              R"(","operation":"status"})"
              "\n"},
             false},
        Line{"JustALineFeed", {"\n"}, false},
        Line{"ThreeWrites", {status.substr(0, 10), status.substr(10, 30), status.substr(40) + "\n"}, true},
        Line{"Exactly16000BytesOfJson", {statusOfSize(16000) + "\n"}, true},
        Line{"Exactly16000BytesInPieces",
             {statusOfSize(16000).substr(0, 9000), statusOfSize(16000).substr(9000), "\n"},
             true},
        Line{"16001BytesOfJson", {statusOfSize(16001) + "\n"}, false},
        Line{"16001BytesWithTheFeedLast", {statusOfSize(16001), "\n"}, false},
        Line{"LongLineWithoutFeed", {std::string(20000, 'x')}, false},
        Line{"BytesAfterTheFeedAreNotASecondLine", {status + "\n" + status + "\ntrailing"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AgentBridgeTest, AReplyReadOnlyAfterTheCloseEndsWithTheStreamNotAReset) {
    auto held = lock();
    int error = 0;
    auto bridge = start(held, error);
    ASSERT_TRUE(bridge) << error;
    // Linux reports a reset to the peer when a Unix socket is closed with unread bytes in it. The
    // rows with bytes after the line feed would meet that if the server closed without taking them
    // in.
    const struct {
        const char* name;
        std::string sent;
        std::string reply;
    } rows[] = {
        {"a request", status + "\n", handlerReply()},
        {"a request and bytes after it", status + "\ntrailing", handlerReply()},
        {"a line that is not valid", "hello\nmore", fixed},
    };
    for (const auto& row : rows) {
        SocketClient client(socketPath());
        ASSERT_TRUE(client.connected()) << row.name;
        client.write({row.sent});
        // Waiting for the hang-up before reading makes sure that the reply has to survive the
        // close.
        ASSERT_TRUE(client.hungUp(2000ms)) << row.name;
        EXPECT_EQ(client.readAll(), row.reply) << row.name;
        EXPECT_FALSE(client.reset()) << row.name;
    }
}

TEST_F(AgentBridgeTest, HalfALineThenSilenceIsClosedWithoutReply) {
    auto held = lock();
    int error = 0;
    auto bridge = start(held, error, 300ms);
    ASSERT_TRUE(bridge);
    SocketClient client(socketPath());
    client.write({status.substr(0, 20)});
    const auto began = std::chrono::steady_clock::now();
    // The client waits ten times the server's 300 ms, so an end of stream comes from the server's
    // deadline. The check below stays under the 2 s that `start` uses by default, so ignoring the
    // given time-out would show.
    EXPECT_EQ(client.readAll(3000ms), "");
    EXPECT_LT(std::chrono::steady_clock::now() - began, 2000ms);
    // The server goes on with the next connection.
    EXPECT_EQ(exchange({status + "\n"}), handlerReply());
}

TEST_F(AgentBridgeTest, ClientThatClosesAtOnceIsDropped) {
    auto held = lock();
    int error = 0;
    auto bridge = start(held, error);
    ASSERT_TRUE(bridge);
    { SocketClient gone(socketPath()); }
    {
        SocketClient half(socketPath());
        half.write({"{\"agent\""});
    }
    EXPECT_EQ(exchange({status + "\n"}), handlerReply());
    // Neither the connection without a byte nor the one with half a line may reach the handler;
    // the single entry is the good request.
    EXPECT_EQ(handled.size(), 1u);
}

TEST_F(AgentBridgeTest, SocketIsPrivateAndRemovedOnlyWhileStillOurs) {
    auto held = lock();
    int error = 0;
    auto bridge = start(held, error);
    ASSERT_TRUE(bridge);
    // lstat does not follow links, so it is the entry at the path itself that has to be a socket.
    struct stat info {};
    ASSERT_EQ(lstat(socketPath().c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(lstat(folder().c_str(), &info), 0);
    // The mask 07777 takes in the set-id and sticky bits, so the folder must have exactly 0700 and
    // nothing more.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    // Destroying the bridge is what removes its socket file.
    bridge.reset();
    EXPECT_FALSE(std::filesystem::exists(socketPath()));

    bridge = start(held, error);
    ASSERT_TRUE(bridge);
    // Someone replaced the file meanwhile: quitting must leave it alone.
    std::filesystem::remove(socketPath());
    { std::ofstream(socketPath()) << "other"; }
    bridge.reset();
    EXPECT_TRUE(std::filesystem::exists(socketPath()));
}

TEST_F(AgentBridgeTest, StaleSocketOfADeadRunIsRecovered) {
    auto held = lock();
    // A socket file nobody listens on, as a crashed run leaves it.
    const int dead = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const auto address = SocketAddress::make(socketPath());
    // bind creates the socket file and close does not remove it. As listen is never called, a
    // connect to it is refused, which tells a dead socket from a live one.
    ASSERT_EQ(bind(dead, address->get(), SocketAddress::length), 0);
    close(dead);
    ASSERT_TRUE(std::filesystem::exists(socketPath()));
    int error = 0;
    auto bridge = start(held, error);
    ASSERT_TRUE(bridge) << error;
    EXPECT_EQ(exchange({status + "\n"}), handlerReply());
}

TEST_F(AgentBridgeTest, LiveInstanceIsLeftUntouched) {
    auto held = lock();
    int error = 0;
    auto first = start(held, error);
    ASSERT_TRUE(first);
    struct stat before {};
    ASSERT_EQ(lstat(socketPath().c_str(), &before), 0);
    // Both starts are given the same lock, so it is the answering socket that has to stop the
    // second one.
    auto second = start(held, error);
    EXPECT_FALSE(second);
    EXPECT_EQ(error, EADDRINUSE);
    struct stat after {};
    ASSERT_EQ(lstat(socketPath().c_str(), &after), 0);
    // The same inode number shows that the file was not removed and made again.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(exchange({status + "\n"}), handlerReply());
}

TEST_F(AgentBridgeTest, ForeignFileAtThePathIsNotRemoved) {
    auto held = lock();
    { std::ofstream(socketPath()) << "not a socket"; }
    int error = 0;
    // The error is the same as for a live instance: whatever is not a dead socket counts as a path
    // in use.
    EXPECT_FALSE(start(held, error));
    EXPECT_EQ(error, EADDRINUSE);
    EXPECT_TRUE(std::filesystem::is_regular_file(socketPath()));
}

TEST_F(AgentBridgeTest, OpenFolderIsRefusedAndNotTightened) {
    auto held = lock();
    // This must come after lock(), which has the folder made in the first place.
    ASSERT_EQ(chmod(folder().c_str(), 0755), 0);
    int error = 0;
    EXPECT_FALSE(start(held, error));
    EXPECT_EQ(error, EACCES);
    struct stat info {};
    ASSERT_EQ(lstat(folder().c_str(), &info), 0);
    // The mode is unchanged: the bridge refuses a folder open to others and does not repair it,
    // and it leaves no socket behind.
    EXPECT_EQ(info.st_mode & 07777, 0755u);
    EXPECT_FALSE(std::filesystem::exists(socketPath()));
}

TEST_F(AgentBridgeTest, FolderIsMadeWithPrivateModes) {
    int error = 0;
    // The lock is taken in the home itself, not through lock(), which would make the folders
    // beforehand. Here start has to make them, each level with mode 0700.
    auto held = InstanceLock::take((home / "x.lock").string(), error);
    ASSERT_TRUE(held);
    auto bridge = start(*held, error);
    ASSERT_TRUE(bridge) << error;
    for (const auto* part :
         {"/Library", "/Library/Application Support", "/Library/Application Support/Lumaro"}) {
        struct stat info {};
        ASSERT_EQ(lstat((home.path().string() + part).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0700u) << part;
    }
}

TEST_F(AgentBridgeTest, PathOf104BytesIsTooLong) {
    // Pick a home whose socket path is exactly 104 bytes.
    const std::string suffix = "/Library/Application Support/Lumaro/app.sock";
    std::string deep = home.path().string() + "/";
    // Fills the name up to the exact length. With a home of 8 bytes, `deep` is 9 with its slash
    // and the suffix is 44, so 104 - 9 - 44 = 51 letters are added. A home longer than 58 bytes
    // leaves no room for even one letter.
    deep += std::string(104 - deep.size() - suffix.size(), 'h');
    ASSERT_EQ((deep + suffix).size(), 104u);
    std::filesystem::create_directory(deep);
    // Hides the fixture's HOME until the end of the test, so lock() and start() below work in the
    // long path. A Unix socket address on macOS holds 104 bytes with the closing zero, which makes
    // 104 the first length that does not fit.
    lumaro::test::ScopedEnv longHome("HOME", deep);
    auto held = lock();
    int error = 0;
    EXPECT_FALSE(start(held, error));
    EXPECT_EQ(error, ENAMETOOLONG);
}

TEST_F(AgentBridgeTest, PeerOfAnotherUserIsClosedWithoutReply) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run a client under another user id";
    auto held = lock();
    int error = 0;
    auto bridge = start(held, error);
    ASSERT_TRUE(bridge);
    // Open the way to the socket, so only the peer check can stop the other user.
    for (std::filesystem::path p = folder(); p != home.path().parent_path(); p = p.parent_path())
        chmod(p.c_str(), 0711);
    // Linux asks for write permission on the socket file to connect; on the folders above, the
    // execute bit is enough to pass through.
    chmod(socketPath().c_str(), 0666);
    // fork copies the calling thread alone, so the bridge goes on serving in the parent and the
    // child is purely a client.
    const pid_t child = fork();
    if (child == 0) {
        // The group has to change first: once the user id is given up, the process may no longer
        // set its group.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        SocketClient client(socketPath());
        if (!client.connected())
            _exit(3);
        client.write({status + "\n"});
        const auto reply = client.readAll(3000ms);
        // _exit skips the destructors and exit handlers; a normal exit could remove the parent's
        // temporary home or report test results twice. Code 0 means that the stream ended without
        // a byte.
        _exit(reply && reply->empty() ? 0 : 1);
    }
    int code = 0;
    ASSERT_EQ(waitpid(child, &code, 0), child);
    EXPECT_TRUE(WIFEXITED(code));
    EXPECT_EQ(WEXITSTATUS(code), 0) << "2: could not drop, 3: could not connect, 1: got a reply";
    EXPECT_TRUE(handled.empty());
    EXPECT_EQ(exchange({status + "\n"}), handlerReply());
}

/// A request of the given session, as one line.
std::string statusOf(const std::string& id) {
    // Unlike `status`, this already ends with the line feed and can be sent as it is.
    return R"({"agent":"codex","session":")" + id + R"(","operation":"status"})" + "\n";
}

/// True once the server closed the connection while the client went on sending one byte every `pause`.
bool closedWhileTrickling(int fd, std::chrono::milliseconds pause, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        // A failed send means that the other end is gone; MSG_NOSIGNAL turns the SIGPIPE that
        // would end the test into that error.
        if (send(fd, "{", 1, MSG_NOSIGNAL) != 1)
            return true;
        pollfd p{fd, POLLIN, 0};
        // The poll is both the pause and the watch: it returns early once there is something to
        // read or the stream has ended. Then recv tells them apart: 0 or less is the close, a byte
        // would be a reply and gives false.
        if (poll(&p, 1, static_cast<int>(pause.count())) == 1) {
            char byte;
            return recv(fd, &byte, 1, 0) <= 0;
        }
    }
    return false;
}

TEST_F(AgentBridgeTest, ATricklingPeerIsClosedAtItsLineDeadlineWithoutReply) {
    auto held = lock();
    int error = 0;
    // A byte comes every 100 ms, so a time-out counted from the last byte would never run out.
    // Counted for the whole line it ends after about four bytes, far below the 40 that the loop
    // would send.
    auto bridge = start(held, error, 400ms);
    ASSERT_TRUE(bridge);
    // Each byte comes well within the time-out, but the line as a whole never does.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const auto address = SocketAddress::make(socketPath());
    ASSERT_EQ(connect(fd, address->get(), SocketAddress::length), 0);
    EXPECT_TRUE(closedWhileTrickling(fd, 100ms, 40)) << "still open after 40 bytes over 4 s";
    close(fd);
    EXPECT_TRUE(handled.empty());
}

/// A connection to `path` whose connect waits at most `bound`; -1 when it did not connect.
int connectWithin(const std::string& path, std::chrono::milliseconds bound) {
    const auto address = SocketAddress::make(path);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const timeval limit{static_cast<time_t>(bound.count() / 1000),
                        static_cast<suseconds_t>(bound.count() % 1000 * 1000)};
    // On Linux the send time-out also bounds a connect that waits for room in a full backlog. A
    // bound of 1500 ms splits into 1 s and 500 * 1000 = 500000 microseconds.
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    // The address is empty when the path does not fit; every failure closes the descriptor before
    // returning -1.
    if (!address || connect(fd, address->get(), SocketAddress::length) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

TEST_F(AgentBridgeTest, AGoodRequestAmongAThousandSilentAndAHundredDrippingPeersIsAnsweredAtOnce) {
    // Both ends of every peer live in this process.
    if (DescriptorLimit::raise() < 4000)
        GTEST_SKIP() << "needs a descriptor limit of 4000";
    auto held = lock();
    int error = 0;
    auto bridge = start(held, error);
    ASSERT_TRUE(bridge);
    std::vector<int> silent, dripping;
    const auto closeAll = [&] {
        for (const int fd : silent)
            close(fd);
        for (const int fd : dripping)
            close(fd);
    };
    // The first 1000 connections stay silent, the last 100 will drip. With both ends in this
    // process they take about 2200 descriptors. The loop stops at the first failure, and the count
    // below reports it before the thread is started.
    for (int i = 0; i < 1100; ++i) {
        const int fd = connectWithin(socketPath(), 1000ms);
        if (fd < 0)
            break;
        (i < 1000 ? silent : dripping).push_back(fd);
    }
    ASSERT_EQ(silent.size() + dripping.size(), 1100u) << "a peer could not even connect";
    std::atomic<bool> stop = false;
    // MSG_DONTWAIT keeps a full buffer from holding up the thread, and MSG_NOSIGNAL lets it go on
    // after the server has closed a peer at its deadline.
    std::thread drip([&] {
        while (!stop) {
            for (const int fd : dripping)
                send(fd, " ", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            std::this_thread::sleep_for(50ms);
        }
    });
    std::chrono::nanoseconds slowest{};
    for (int i = 0; i < 20; ++i) {
        const auto began = std::chrono::steady_clock::now();
        EXPECT_EQ(exchange({status + "\n"}), handlerReply());
        slowest = std::max(slowest, std::chrono::steady_clock::now() - began);
    }
    // The thread has to end before the descriptors are closed; otherwise it could write to a
    // number that has meanwhile been given to another file.
    stop = true;
    drip.join();
    closeAll();
    // At 128 connections, the old limit, the good ones waited behind the peers' 2 s deadlines.
    EXPECT_LT(slowest, 250ms) << "slowest of 20: "
                              << std::chrono::duration_cast<std::chrono::milliseconds>(slowest).count()
                              << " ms";
}

// The silent peers connect first, so in a mixed row such as 2 and 2 the one that waited longest is
// a silent one.
struct Crowd {
    const char* name;
    int silent;
    int halfLines;
};

class AgentBridgeCrowds : public AgentBridgeTest, public testing::WithParamInterface<Crowd> {};

TEST_P(AgentBridgeCrowds, AtTheLimitTheLongestWaitingUnfinishedLineMakesRoom) {
    auto held = lock();
    AgentBridge::Options options;
    // The long deadline keeps the causes apart: a peer closed within the first second was closed
    // to make room, not because its time ran out.
    options.timeout = 5000ms;
    // Each row brings exactly four peers, so the good request is the fifth connection.
    options.connections = 4;
    auto bridge = startWith(
        held,
        [](AgentRequest, std::int32_t, AgentBridge::Reply reply) {
            reply(nlohmann::json{{"ok", true}});
        },
        [](std::function<void()> f) { f(); }, options);
    std::vector<std::unique_ptr<SocketClient>> peers;
    for (int i = 0; i < GetParam().silent + GetParam().halfLines; ++i) {
        peers.push_back(std::make_unique<SocketClient>(socketPath()));
        ASSERT_TRUE(peers.back()->connected());
        if (i >= GetParam().silent)
            peers.back()->write({status.substr(0, 20)});
    }
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(exchange({status + "\n"}), "{\"ok\":true}\n");
    // Without room the good request waited for the peers' 5 s deadline.
    EXPECT_LT(std::chrono::steady_clock::now() - began, 1000ms);
    EXPECT_TRUE(peers.front()->closedByServer(1000ms)) << "the peer that waited longest is closed";
    // One new connection costs one place: the others stay open, whether they sent half a line or
    // nothing.
    for (std::size_t i = 1; i < peers.size(); ++i)
        EXPECT_FALSE(peers[i]->closedByServer(0ms)) << "peer " << i << " keeps its place";
}

INSTANTIATE_TEST_SUITE_P(Rows, AgentBridgeCrowds,
                         testing::Values(Crowd{"SilentPeers", 4, 0}, Crowd{"HalfLines", 0, 4},
                                         Crowd{"Both", 2, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AgentBridgeTest, AtTheLimitConnectionsPastTheirLineKeepTheirPlace) {
    auto held = lock();
    std::vector<AgentBridge::Reply> waiting;
    // Replies are given while the bridge's thread may add the next one: nothing may move meanwhile.
    waiting.reserve(3);
    AgentBridge::Options options;
    options.connections = 2;
    auto bridge = startWith(
        held,
        [&](AgentRequest, std::int32_t, AgentBridge::Reply reply) {
            std::lock_guard guard(mutex);
            waiting.push_back(std::move(reply));
        },
        [](std::function<void()> f) { f(); }, options);
    // Waits up to 200 times 10 ms, about 2 s, until the handler has been given `count` requests,
    // and takes the lock just for each look.
    const auto handed = [&](std::size_t count) {
        for (int i = 0; i < 200; ++i) {
            {
                std::lock_guard guard(mutex);
                if (waiting.size() >= count)
                    return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    };
    SocketClient first(socketPath()), second(socketPath());
    first.write({status + "\n"});
    second.write({status + "\n"});
    // From here both places are held by connections whose line is complete and whose reply is
    // owed, and such a connection may not be closed for a newcomer.
    ASSERT_TRUE(handed(2));
    // A Unix socket connects as soon as the backlog has room, so the client can connect and write
    // before the server accepts it.
    SocketClient third(socketPath());
    third.write({status + "\n"});
    EXPECT_FALSE(third.closedByServer(300ms)) << "the third waits in the backlog, nobody is closed for it";
    // The first reply ends its connection and so frees the place that the third is waiting for.
    // The different numbers show that each reply reaches its own client.
    waiting[0](nlohmann::json{{"ok", 1}});
    EXPECT_EQ(first.readAll(), "{\"ok\":1}\n");
    ASSERT_TRUE(handed(3)) << "the third is taken once there is room";
    waiting[1](nlohmann::json{{"ok", 2}});
    waiting[2](nlohmann::json{{"ok", 3}});
    EXPECT_EQ(second.readAll(), "{\"ok\":2}\n");
    EXPECT_EQ(third.readAll(), "{\"ok\":3}\n");
}

TEST_F(AgentBridgeTest, LinesReachTheHandlerInTheOrderTheyWereCompleted) {
    auto held = lock();
    std::vector<std::string> order;
    auto bridge = startWith(
        held,
        [&](AgentRequest request, std::int32_t, AgentBridge::Reply reply) {
            {
                std::lock_guard guard(mutex);
                order.push_back(request.session.text());
            }
            reply(nlohmann::json{{"ok", true}});
        },
        [](std::function<void()> f) { f(); });
    const std::string first = "11111111-1111-1111-1111-111111111111";
    const std::string second = "22222222-2222-2222-2222-222222222222";
    SocketClient early(socketPath()), late(socketPath());
    const std::string line = statusOf(first);
    // The connection made first now holds an unfinished line of 10 bytes; its rest is sent after
    // the later one has been answered.
    early.write({line.substr(0, 10)});
    // The connection accepted later finishes first and is answered while the earlier one still waits.
    late.write({statusOf(second)});
    EXPECT_EQ(late.readAll(), "{\"ok\":true}\n");
    early.write({line.substr(10)});
    EXPECT_EQ(early.readAll(), "{\"ok\":true}\n");
    std::lock_guard guard(mutex);
    // The order follows the line feeds, not the connects: the second session comes first.
    EXPECT_EQ(order, (std::vector<std::string>{second, first}));
}

TEST_F(AgentBridgeTest, APeerThatStopsReadingIsDroppedAtTheSendBoundAndHoldsUpNobody) {
    auto held = lock();
    // The session decides the answer: this one gets the reply of over 8 MiB, any other the short
    // one, so one handler serves both clients.
    const std::string big = "AAAAAAAA-AAAA-AAAA-AAAA-AAAAAAAAAAAA";
    // Far more than the socket buffers hold, so its writing has to wait for a reader that never comes.
    const std::string huge(8 << 20, 'x');
    auto bridge = startWith(
        held,
        [&](AgentRequest request, std::int32_t, AgentBridge::Reply reply) {
            reply(request.session.text() == big ? nlohmann::json{{"ok", true}, {"pad", huge}}
                                                : nlohmann::json{{"ok", true}});
        },
        [](std::function<void()> f) { f(); }, 500ms);
    SocketClient stalled(socketPath());
    stalled.write({statusOf(big)});
    // Must be answered while the stalled reply is still stuck, so the bridge may not block on one
    // peer's full buffer.
    EXPECT_EQ(exchange({statusOf(session)}), "{\"ok\":true}\n");
    // The stalled reply is abandoned at its bound: the server closes without the client reading a byte,
    // and what is left to read stops short of the reply.
    ASSERT_TRUE(stalled.closedByServer(10000ms)) << "the stalled connection was never closed";
    const auto rest = stalled.readAll();
    ASSERT_TRUE(rest.has_value());
    EXPECT_LT(rest->size(), huge.size());
}

TEST_F(AgentBridgeTest, AReplyLargerThanTheSocketTakesAtOnceArrivesWholeFromAnotherThread) {
    auto held = lock();
    // The answering thread writes what the socket takes; the bridge's thread must go on at that offset.
    std::string pattern;
    // Counting numbers make every stretch of the 3 MiB different, so a part that is lost, repeated
    // or swapped shows in the comparison; a run of one letter would hide a swap.
    for (int i = 0; pattern.size() < (3u << 20); ++i)
        pattern += std::to_string(i) + ",";
    std::thread answering;
    std::promise<void> started;
    auto bridge = startWith(
        held,
        [&](AgentRequest, std::int32_t, AgentBridge::Reply reply) {
            // The reply is moved out of the handler, which returns at once; the answer is then
            // given from a thread that is neither the test's nor the bridge's.
            answering = std::thread([reply = std::move(reply), &pattern] {
                reply(nlohmann::json{{"ok", true}, {"pad", pattern}});
            });
            started.set_value();
        },
        [](std::function<void()> f) { f(); });
    const auto got = exchange({status + "\n"});
    // `answering` is assigned inside the handler. Waiting for the promise, which is set after the
    // assignment, makes it certain that the thread is there to join.
    ASSERT_EQ(started.get_future().wait_for(5s), std::future_status::ready);
    answering.join();
    const std::string expected = nlohmann::json({{"ok", true}, {"pad", pattern}}).dump() + "\n";
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->size(), expected.size());
    // A plain comparison inside EXPECT_TRUE keeps a failure from printing megabytes of text.
    EXPECT_TRUE(*got == expected) << "the reply arrived out of order or with bytes missing";
}

TEST_F(AgentBridgeTest, AReplyDroppedUnusedClosesAndOneGivenAfterTheBridgeIsHarmless) {
    auto held = lock();
    // Declared before the bridge so that it outlives it.
    AgentBridge::Reply kept;
    int calls = 0;
    std::promise<void> second;
    auto bridge = startWith(
        held,
        [&](AgentRequest, std::int32_t, AgentBridge::Reply reply) {
            // Returning destroys the one Reply of this request. The connection then has to be
            // closed without a byte, or the client would wait for an answer that can no longer
            // come.
            if (calls++ == 0)
                return; // dropped unused
            kept = std::move(reply);
            second.set_value();
        },
        [](std::function<void()> f) { f(); });
    EXPECT_EQ(exchange({status + "\n"}), "");
    SocketClient waiting(socketPath());
    waiting.write({status + "\n"});
    // Makes sure that the second request has reached the handler and its reply is kept before the
    // bridge is destroyed.
    ASSERT_EQ(second.get_future().wait_for(5s), std::future_status::ready);
    bridge.reset();
    EXPECT_EQ(waiting.readAll(), "") << "the bridge closes what it still holds";
    // There is no result to check: the call has to return without touching the bridge that is
    // gone.
    kept(nlohmann::json{{"ok", true}});
}

} // namespace
