// The application channel: request lines, reply handling, time-outs, the peer check and when the app is
// started.
#include "AppChannel.h"
#include "Fakes/FakeAppServer.h"
#include "SessionId.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <cstring>
#include <fstream>
#include <functional>

using lumaro::mcp::AppChannel;
using lumaro::mcp::AppStarter;
using lumaro::mcp::ChannelTimings;
using lumaro::mcp::ConnectorContext;
using lumaro::mcp::Failure;
using lumaro::test::FakeAppServer;
using lumaro::test::TempDir;
using nlohmann::json;
using namespace std::chrono_literals;
using Answer = FakeAppServer::Answer;

namespace {

// Taken from the failure itself, so the tests below compare with the real text and need no change
// when its wording does.
const std::string unavailable = Failure::unavailable().message;

/// Records start requests; can bring a fake application up when "started".
class FakeStarter : public AppStarter {
public:
    bool isRunning = false;
    bool startSucceeds = true;
    int starts = 0;
    int runningChecks = 0;
    // These hooks run inside the calls of the channel, before the answer is returned. A test can
    // thus bring a server up at the very moment the channel asks or starts.
    std::function<void()> onStart;
    std::function<void()> onRunningCheck;

    bool running() const override {
        // The interface makes this method const, so the cast is needed to count. It is valid
        // because no test declares a const starter.
        ++const_cast<FakeStarter*>(this)->runningChecks;
        if (onRunningCheck)
            onRunningCheck();
        // Read after the hook, so a hook may still change the answer.
        return isRunning;
    }
    bool start() override {
        ++starts;
        if (onStart)
            onStart();
        return startSucceeds;
    }
};

class AppChannelTest : public ::testing::Test {
protected:
    // The helper path is built inside the bundle, since the channel judges by that path whether
    // there is an application to start. Every call makes a new session id, so a test must keep the
    // context it wants to compare with.
    ConnectorContext context(bool check = false,
                             const std::string& bundle = "/Applications/Lumaro.app") const {
        std::vector<std::string> args = {"LumaroMCP", "--agent", "claude-code"};
        if (check)
            args.push_back("--check");
        return ConnectorContext::make(args, home.path(), bundle + "/Contents/Helpers/LumaroMCP",
                                      lumaro::mcp::newSessionId());
    }
    // This name hides the system call inside the tests, which is why they write ::socket when they
    // mean the latter.
    std::filesystem::path socket(const ConnectorContext& c) const { return c.socketPath; }

    // Receive time-out, number of retries and the pause between them. With these values a test
    // that finds no server pauses for only about 5 x 10 ms.
    static constexpr ChannelTimings fast{2000ms, 5, 10ms};

    TempDir home;
    FakeStarter starter;
};

} // namespace

TEST_F(AppChannelTest, SendsOneCompactLineWithTheConnectorsOwnIdentity) {
    const auto c = context();
    FakeAppServer app(socket(c));
    AppChannel channel(c, starter, fast);
    // The arguments try to set agent, session and operation themselves. The connector's own values
    // must win, or a caller could speak for another session.
    const auto reply = channel.send(
        "text",
        json{
            {"title", "T"}, {"content", "a\nb"}, {"agent", "codex"}, {"session", "x"}, {"operation", "web"}});
    ASSERT_TRUE(reply) << reply.failure().message;
    EXPECT_EQ(*reply, json({{"ok", true}}));
    const auto lines = app.lines();
    ASSERT_EQ(lines.size(), 1u);
    const auto request = json::parse(lines[0]);
    // Parsing and dumping again gives the compact form with sorted keys, so equality shows there
    // is no spare space and one line feed at the end. The line break in the content stays escaped
    // and cannot split the request.
    EXPECT_EQ(lines[0], request.dump() + "\n");
    EXPECT_EQ(request, (json{{"agent", "claude-code"},
                             {"session", c.session},
                             {"operation", "text"},
                             {"title", "T"},
                             {"content", "a\nb"}}));
    // The server was already listening, so the first attempt succeeded and no start was
    // considered.
    EXPECT_EQ(starter.starts, 0);
}

TEST_F(AppChannelTest, RefusesRequestsOver16000BytesWithoutConnecting) {
    const auto c = context();
    FakeAppServer app(socket(c));
    AppChannel channel(c, starter, fast);
    // The size of a request with empty content. The filler below needs no escaping, so each x adds
    // exactly one byte: with a frame of 100, 15900 of them give 16000.
    const std::size_t frame =
        json{{"agent", c.agent}, {"session", c.session}, {"operation", "text"}, {"content", ""}}
            .dump()
            .size();
    const auto fits = channel.send("text", json{{"content", std::string(16000 - frame, 'x')}});
    ASSERT_TRUE(fits) << fits.failure().message;
    ASSERT_TRUE(app.waitFor(1));
    // The limit applies to the JSON alone. The line feed comes on top, so 16001 bytes arrive.
    EXPECT_EQ(app.lines()[0].size(), 16001u);

    const auto over = channel.send("text", json{{"content", std::string(16001 - frame, 'x')}});
    ASSERT_FALSE(over);
    EXPECT_EQ(over.failure().message, "Request too large.");
    // Still just the first request: the larger one was refused before anything was sent.
    EXPECT_EQ(app.lines().size(), 1u);

    // Not even a start is attempted when there is no application.
    FakeStarter idle;
    // Live mode and a path inside a bundle, so a request of permitted size could lead to a start
    // here.
    const auto alone = context(false, (home / "Lumaro.app").string());
    // Same home, hence the same socket path as the server above. Removing the file makes that
    // server unreachable.
    std::filesystem::remove(alone.socketPath);
    AppChannel lonely(alone, idle, fast);
    EXPECT_EQ(lonely.send("text", json{{"content", std::string(16001 - frame, 'x')}}).failure().message,
              "Request too large.");
    // Neither counter can be negative, so a sum of 0 means both are 0. The size is checked before
    // the starter is even asked whether the application runs.
    EXPECT_EQ(idle.starts + idle.runningChecks, 0);
}

TEST_F(AppChannelTest, InterpretsTheReply) {
    // A JSON object whose ok is not the boolean true is a refusal and gives its reason or a
    // standard text. Anything else, such as an array, broken JSON, a second line or no data,
    // counts as no usable answer at all. The line feeds stand outside the raw strings because an
    // escape inside one would be sent as two characters.
    const std::vector<std::tuple<const char*, Answer, std::optional<json>, std::string>> rows = {
        {"ok", {"{\"ok\":true}\n"}, json{{"ok", true}}, ""},
        {"ok with keys",
         {R"({"ok":true,"ownWindow":true,"x":[1]})"
          "\n"},
         json{{"ok", true}, {"ownWindow", true}, {"x", {1}}},
         ""},
        {"no final line feed",
         {R"({"ok":true,"mode":"offscreen"})"},
         json{{"ok", true}, {"mode", "offscreen"}},
         ""},
        {"declined", {"{\"ok\":false}\n"}, std::nullopt, "Request declined."},
        {"ok missing", {"{\"reasonless\":1}\n"}, std::nullopt, "Request declined."},
        {"ok as text", {"{\"ok\":\"true\"}\n"}, std::nullopt, "Request declined."},
        {"reason",
         {R"({"ok":false,"reason":"Missing input."})"
          "\n"},
         std::nullopt,
         "Missing input."},
        {"reason with ok missing",
         {R"({"reason":"Busy."})"
          "\n"},
         std::nullopt,
         "Busy."},
        {"array", {"[{\"ok\":true}]\n"}, std::nullopt, unavailable},
        {"string", {"\"ok\"\n"}, std::nullopt, unavailable},
        {"not JSON", {"{\"ok\":tru\n"}, std::nullopt, unavailable},
        {"two lines", {"{\"ok\":true}\n{\"ok\":true}\n"}, std::nullopt, unavailable},
        {"nothing", {""}, std::nullopt, unavailable},
        {"nested too deep", {std::string(70, '[') + std::string(70, ']') + "\n"}, std::nullopt, unavailable},
    };
    const auto c = context();
    for (const auto& [name, answer, value, failure] : rows) {
        // Each row gets its own server on the same path; it is gone at the end of the round,
        // before the next one binds.
        FakeAppServer app(socket(c), FakeAppServer::replies({answer}));
        AppChannel channel(c, starter, fast);
        const auto reply = channel.send("status", json::object());
        if (value) {
            ASSERT_TRUE(reply) << name << ": " << reply.failure().message;
            EXPECT_EQ(*reply, *value) << name;
        } else {
            ASSERT_FALSE(reply) << name;
            EXPECT_EQ(reply.failure().message, failure) << name;
        }
    }
}

TEST_F(AppChannelTest, GivesUpOnASilentApplicationAfterTheReceiveTimeout) {
    const auto c = context();
    // The second value keeps the connection open after the empty answer. Without it the channel
    // would see the end of the data at once and not wait.
    FakeAppServer app(socket(c), FakeAppServer::replies({{"", true}}));
    AppChannel channel(c, starter, {300ms, 5, 10ms});
    const auto begin = std::chrono::steady_clock::now();
    const auto reply = channel.send("status", json::object());
    const auto waited = std::chrono::steady_clock::now() - begin;
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.failure().message, unavailable);
    // Slightly under the 300 ms set above, to allow for the rounding of timers. The upper bound
    // leaves room for a slow machine.
    EXPECT_GE(waited, 290ms);
    EXPECT_LT(waited, 2s);
    EXPECT_EQ(starter.starts, 0) << "nothing is retried once connected";
}

TEST_F(AppChannelTest, StopsReadingAnEndlessReplyAtItsBound) {
    const auto c = context();
    // More than 64 KiB without a line feed, then silence: reading must stop by itself, not at the time-out.
    FakeAppServer app(socket(c), FakeAppServer::replies({{std::string(70000, ' '), true}}));
    // The time-out is deliberately longer than the 3 s allowed below, so an early return can come
    // only from the size bound.
    AppChannel channel(c, starter, {5000ms, 5, 10ms});
    const auto begin = std::chrono::steady_clock::now();
    const auto reply = channel.send("status", json::object());
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 3s);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.failure().message, unavailable);
}

TEST_F(AppChannelTest, StartsTheApplicationOnlyWhenItMay) {
    struct Row {
        const char* name;
        std::string op;
        bool check;
        std::string bundle;
        bool running;
        bool startSucceeds;
        bool appComesUp;
        // The expected number of start calls, not an input. The last field is likewise the
        // expected outcome.
        int starts;
        bool ok;
    };
    const std::string bundle = "/Applications/Lumaro.app";
    // In the first row the connection fails, the application is not running, the start brings the
    // server up and a retry reaches it: 1 start, success. In the row where the start fails the
    // server comes up as well, but the channel gives up on the refused start and does not try
    // again.
    const std::vector<Row> rows = {
        {"status starts it", "status", false, bundle, false, true, true, 1, true},
        {"text starts it", "text", false, bundle, false, true, true, 1, true},
        {"close never", "close", false, bundle, false, true, true, 0, false},
        {"stopPlaywright never", "stopPlaywright", false, bundle, false, true, true, 0, false},
        {"check mode never", "status", true, bundle, false, true, true, 0, false},
        {"not in a bundle", "status", false, "/usr/local/lib/lumaro", false, true, true, 0, false},
        {"bundle of another kind", "status", false, "/Applications/Lumaro.bundle", false, true, true, 0,
         false},
        {"already running, socket comes up", "status", false, bundle, true, true, true, 0, true},
        {"already running, no socket", "status", false, bundle, true, true, false, 0, false},
        {"start fails", "status", false, bundle, false, false, true, 1, false},
        {"started but never listens", "status", false, bundle, false, true, false, 1, false},
    };
    for (const auto& row : rows) {
        const auto c = context(row.check, row.bundle);
        // A new starter for each row, so the counts begin at 0.
        FakeStarter fake;
        fake.isRunning = row.running;
        fake.startSucceeds = row.startSucceeds;
        // Empty at first, so the first attempt of each row finds no server. It ends with the round
        // and frees the path for the next row.
        std::optional<FakeAppServer> app;
        auto comeUp = [&] { app.emplace(socket(c)); };
        // The socket appears only after the first attempt failed, as it does while the app starts up.
        if (row.appComesUp && row.running)
            fake.onRunningCheck = comeUp;
        else if (row.appComesUp)
            fake.onStart = comeUp;
        AppChannel channel(c, fake, fast);
        const auto reply = channel.send(row.op, json::object());
        EXPECT_EQ(fake.starts, row.starts) << row.name;
        EXPECT_EQ(reply.ok(), row.ok) << row.name;
        if (!reply) {
            EXPECT_EQ(reply.failure().message, unavailable) << row.name;
        }
    }
}

TEST_F(AppChannelTest, StartsNothingAndAnswersAtOnceWhereTheAppCouldNotServe) {
    struct Row {
        const char* name;
        /// Lays out the support folder `folder` of the home `home`.
        std::function<void(const std::filesystem::path& home, const std::filesystem::path& folder)> arrange;
        // Giving a folder to another user needs root, so this row is left out otherwise.
        bool rootOnly = false;
        // Root may write in a folder whatever its mode, so a read-only home would not stop it.
        bool notAsRoot = false;
    };
    namespace fs = std::filesystem;
    // Each row spoils the support folder in one way: readable by others, reached through a link,
    // owned by someone else, or impossible to create because a plain file or a read-only home is
    // in the way.
    const std::vector<Row> rows = {
        {"open mode",
         [](const fs::path&, const fs::path& folder) {
             fs::create_directories(folder);
             ::chmod(folder.c_str(), 0755);
         }},
        {"a link to a private folder",
         [](const fs::path& home, const fs::path& folder) {
             fs::create_directories(home / "elsewhere");
             ::chmod((home / "elsewhere").c_str(), 0700);
             // Only the parent is created, because the link itself has to take the place of the
             // folder.
             fs::create_directories(folder.parent_path());
             fs::create_directory_symlink(home / "elsewhere", folder);
         }},
        {"another owner",
         [](const fs::path&, const fs::path& folder) {
             fs::create_directories(folder);
             ::chmod(folder.c_str(), 0700);
             (void)!::chown(folder.c_str(), 65534, 65534);
         },
         true},
        {"cannot be made",
         [](const fs::path& home, const fs::path&) { std::ofstream(home / "Library") << "x"; }},
        {"read-only home", [](const fs::path& home, const fs::path&) { ::chmod(home.c_str(), 0555); }, false,
         true},
    };
    for (const auto& row : rows) {
        if ((row.rootOnly && geteuid() != 0) || (row.notAsRoot && geteuid() == 0))
            continue;
        // Every row damages its home, so none can share one. The mode is restored at the end of
        // the round because one row takes the write permission away.
        TempDir own;
        const auto c = ConnectorContext::make({"LumaroMCP", "--agent", "codex"}, own.path(),
                                              "/Applications/Lumaro.app/Contents/Helpers/LumaroMCP",
                                              lumaro::mcp::newSessionId());
        // The folder must be spoiled before the channel looks at it, and the context only supplies
        // its path.
        row.arrange(own.path(), c.base);
        FakeStarter fake;
        AppChannel channel(c, fake, fast);
        const auto begin = std::chrono::steady_clock::now();
        const auto reply = channel.send("status", json::object());
        EXPECT_LT(std::chrono::steady_clock::now() - begin, 100ms) << row.name;
        ASSERT_FALSE(reply) << row.name;
        EXPECT_EQ(reply.failure().message, unavailable) << row.name;
        // The folder is judged first: the starter is not even asked whether the application runs,
        // since starting it could not help.
        EXPECT_EQ(fake.starts + fake.runningChecks, 0) << row.name;
        ::chmod(own.path().c_str(), 0700);
    }
}

TEST_F(AppChannelTest, RetriesAFixedNumberOfTimesWithAPause) {
    const auto c = context();
    AppChannel channel(c, starter, {1000ms, 7, 20ms});
    const auto begin = std::chrono::steady_clock::now();
    // Nothing listens and the starter claims success without bringing a server up, so all retries
    // are used.
    EXPECT_FALSE(channel.channel("status"));
    const auto waited = std::chrono::steady_clock::now() - begin;
    // The start happens once before the retries and is not repeated with each of them.
    EXPECT_EQ(starter.starts, 1);
    // Seven pauses of 20 ms make at least 140 ms. Fewer retries would end sooner, and the upper
    // bound of 640 ms catches far more of them.
    EXPECT_GE(waited, 7 * 20ms);
    EXPECT_LT(waited, 7 * 20ms + 500ms);
}

TEST_F(AppChannelTest, RefusesSocketPathsTheAddressCannotHold) {
    // The home is padded so that the socket path has exactly the wanted length.
    const std::string tail = "/Library/Application Support/Lumaro/app.sock";
    // A socket address on macOS has 104 bytes for the path including its final zero, so 103
    // characters are the most that fit.
    for (const std::size_t length : {103u, 104u}) {
        auto dir = home.path().string() + "/";
        // The tail has 44 characters. With a folder of 30, the shorter path needs 103 - 30 - 44 =
        // 29 more. The values are unsigned, so the folder with its slash may have at most 59.
        const std::size_t pad = length - dir.size() - tail.size();
        const auto padded = std::filesystem::path(dir + std::string(pad, 'h'));
        const auto c = ConnectorContext::make({"LumaroMCP", "--agent", "codex"}, padded, "/nowhere/LumaroMCP",
                                              lumaro::mcp::newSessionId());
        // The tail above repeats the layout the context uses. If that layout changes, this stops
        // the test before it checks the wrong length.
        ASSERT_EQ(c.socketPath.size(), length);
        std::optional<FakeAppServer> app;
        if (length == 103)
            app.emplace(c.socketPath);
        else
            std::filesystem::create_directories(std::filesystem::path(c.socketPath).parent_path());
        AppChannel channel(c, starter, fast);
        EXPECT_EQ(channel.connectApp().ok(), length == 103) << length;
    }
}

TEST_F(AppChannelTest, RefusesAServerOfAnotherUser) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run a server under another user id";
    const auto c = context();
    std::filesystem::create_directories(std::filesystem::path(c.socketPath).parent_path());
    // The other user must be able to reach the folder and bind in it.
    for (auto dir = std::filesystem::path(c.socketPath).parent_path(); dir != home.path().parent_path();
         dir = dir.parent_path())
        ::chmod(dir.c_str(), 0777);
    // The child writes to this pipe once it listens, so the parent does not connect too early.
    int ready[2];
    ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group has to change first: once the user id is given up, the process may no longer
        // change its group.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(1);
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The copy leaves out the final zero; the address was cleared before, so one follows the
        // path anyway.
        std::memcpy(address.sun_path, c.socketPath.data(), c.socketPath.size());
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, 8))
            _exit(2);
        (void)!::write(ready[1], "r", 1);
        ::pause();
        _exit(0);
    }
    ::close(ready[1]);
    // The parent has closed its writing end. If the child exits early, the read returns 0 instead
    // of waiting for ever, and the server counts as not up.
    char byte = 0;
    const bool up = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    AppChannel channel(c, starter, fast);
    const bool connected = up && channel.connectApp().ok();
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // Asserted only after the child has been killed and collected, so a failure leaves no process
    // behind. It comes before the check of the refusal, because a server that never listened would
    // look the same.
    ASSERT_TRUE(up);
    EXPECT_FALSE(connected);
}

TEST_F(AppChannelTest, AnApplicationThatStopsAcceptingHoldsACallOnlyUntilItsDeadline) {
    struct Row {
        const char* name;
        bool check;
        std::chrono::milliseconds atMost;
    };
    // Check mode makes one attempt; live mode with the app running retries, all within one deadline (each
    // connect waiting out its own bound made it 61 of them).
    const std::vector<Row> rows = {
        {"check mode", true, 3s},
        {"live mode, app running", false, 2s},
    };
    for (const auto& row : rows) {
        const auto c = context(row.check);
        std::filesystem::create_directories(socket(c).parent_path());
        const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // One byte less than the field, so the zero from the cleared address always ends the path.
        std::strncpy(address.sun_path, socket(c).c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << row.name;
        ASSERT_EQ(::listen(listener, 0), 0);
        // Fill the backlog of a listener that never accepts.
        std::vector<int> queued;
        // Eight connections are more than a backlog of 0 admits. They do not block, so the ones
        // that find the queue full return at once and the test itself cannot hang here.
        for (int i = 0; i < 8; ++i) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
            // Kept open until the row is done, so the places in the queue stay taken.
            queued.push_back(fd);
        }
        FakeStarter running;
        // With the application reported as running, live mode goes to its retries without a start.
        running.isRunning = true;
        AppChannel channel(c, running, {2000ms, 60, 10ms, 500ms, 1000ms});
        const auto begin = std::chrono::steady_clock::now();
        EXPECT_FALSE(channel.channel("status")) << row.name;
        // The first attempt and 60 retries make 61. Waits of even 100 ms each would add up to more
        // than 6 s, so staying below 2 s shows that they share one deadline.
        EXPECT_LT(std::chrono::steady_clock::now() - begin, row.atMost) << row.name;
        EXPECT_EQ(running.starts, 0) << row.name;
        for (const int fd : queued)
            ::close(fd);
        ::close(listener);
        // Closing a listener does not delete its socket file, and binding to an existing path
        // fails. The next row uses the same path.
        std::filesystem::remove(socket(c));
    }
}
