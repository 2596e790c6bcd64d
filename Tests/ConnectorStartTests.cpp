// Starting the application from the connector: a stand-in program in a temporary bundle records its start.
#include "SocketAddress.h"
#include "Support/ConnectorHome.h"

#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/socket.h>

using lumaro::test::ConnectorHome;
using lumaro::test::initialize;
using lumaro::test::toolCall;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

const std::string unavailable = "Lumaro unavailable. Keep visible work paused.";
const std::filesystem::path stub = FAKE_LUMARO_APP;

// A missing file gives an empty list, which is how the tests see that nothing was started.
std::vector<json> jsonLines(const std::filesystem::path& file) {
    std::vector<json> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(json::parse(line, nullptr, false));
    return lines;
}

// Processes whose parent is `pid`.
std::vector<pid_t> childrenOf(pid_t pid) {
    std::vector<pid_t> children;
    DIR* proc = opendir("/proc");
    while (const dirent* entry = proc ? readdir(proc) : nullptr) {
        const pid_t candidate = std::atoi(entry->d_name);
        if (candidate <= 0)
            continue;
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        const auto close = text.rfind(')');
        // A process that ended after it was listed has no stat text left and is passed over.
        if (close == std::string::npos)
            continue;
        char state = 0;
        int parent = 0;
        // The state and the parent follow the bracket: "812 (sh) S 640" gives S and 640. Zombies
        // are kept on purpose, since a child nobody reaped is what the caller looks for.
        if (std::sscanf(text.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == pid)
            children.push_back(candidate);
    }
    if (proc)
        closedir(proc);
    return children;
}

// A process that exists and has not ended (a zombie waiting for a parent that never reaps has ended).
bool alive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

class ConnectorStartTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The stand-in is detached from us; end every one that was started.
        for (const auto& launch : launches()) {
            // An entry without a pid counts as 0 and is skipped; kill with 0 would signal our own
            // process group.
            const pid_t pid = launch.value("pid", 0);
            if (pid <= 0 || ::kill(pid, SIGTERM) != 0)
                continue;
            for (int i = 0; i < 200 && alive(pid); ++i)
                std::this_thread::sleep_for(10ms);
        }
    }

    // Reads the file anew on each call, so a test can compare the log before and after a step.
    std::vector<json> launches() const { return jsonLines(home.home() / "launches.txt"); }
    std::filesystem::path lockFile() const { return home.support() / "app.lock"; }

    // The test framework builds a new fixture for each test, so no lock, socket or log carries
    // over from one test to the next.
    ConnectorHome home;
};

} // namespace

TEST_F(ConnectorStartTest, StartsTheAppDetachedAndWaitsForItsSocket) {
    // A lock file that nobody holds is left over from an earlier run: no instance is running.
    std::ofstream(lockFile()).put('\n');
    const auto connector = home.bundle("Lumaro.app", stub);
    auto process = std::make_unique<lumaro::test::ConnectorProcess>(
        connector, std::vector<std::string>{"--agent", "codex"},
        std::map<std::string, std::optional<std::string>>{{"HOME", home.home().string()},
                                                          {"LUMARO_STUB_DELAY_MS", "400"}});
    process->write(initialize() + toolCall(1, "status"));
    // The answer to initialize comes first and needs no app; the status reply after it gets 15 s
    // because it includes the start.
    ASSERT_TRUE(process->readLine());
    const auto line = process->readLine(15s);
    ASSERT_TRUE(line);
    const auto result = json::parse(*line)["result"];
    EXPECT_EQ(result["isError"], false) << *line;
    EXPECT_EQ(json::parse(result["content"][0]["text"].get<std::string>())["stub"], true);

    const auto started = launches();
    ASSERT_EQ(started.size(), 1u);
    const auto& launch = started[0];
    EXPECT_EQ(launch["args"], json::array({"--agent-launch"}));
    // A session id equal to the pid marks a session leader, so the app is not tied to the terminal
    // session of the connector.
    EXPECT_EQ(launch["sid"], launch["pid"]) << "a session of its own";
    EXPECT_NE(launch["ppid"], process->pid()) << "not our child";
    // A copy of the connector's output pipe in the app would keep the pipe open after the
    // connector exits, and its reader would never see the end.
    EXPECT_EQ(launch["fds"], json::array({0, 1, 2})) << "no inherited descriptors";
    EXPECT_EQ(launch["streams"], json::array({"/dev/null", "/dev/null", "/dev/null"}));
    EXPECT_EQ(launch["sigpipe"], "default");
    // A zombie is still listed under its parent, so an empty list means reaped, not just ended.
    EXPECT_TRUE(childrenOf(process->pid()).empty()) << "the intermediate child was reaped";

    // Once it answers, later calls find it without starting it again.
    process->write(toolCall(2, "show_text", json{{"title", "T"}, {"text", "x"}}));
    ASSERT_TRUE(process->readLine());
    process->closeInput();
    EXPECT_EQ(process->wait(), 0);
    EXPECT_EQ(process->errorText(), "");
    EXPECT_EQ(launches().size(), 1u);
    const auto requests = jsonLines(home.home() / "requests.txt");
    // Initialize is answered by the connector itself, so two tool calls make two requests. The
    // show_text tool arrives as the operation "text".
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0]["operation"], "status");
    EXPECT_EQ(requests[1]["operation"], "text");
}

TEST_F(ConnectorStartTest, NeverStartsTheAppToTidyUpOrInCheckMode) {
    const std::vector<std::tuple<const char*, std::string, std::vector<std::string>, std::string>> rows = {
        {"close", "Lumaro.app", {"--agent", "codex"}, "close"},
        {"stop_playwright", "Lumaro.app", {"--agent", "claude-code"}, "stop_playwright"},
        {"check mode", "Lumaro.app", {"--agent", "codex", "--check"}, "status"},
        {"check mode device hub", "Lumaro.app", {"--agent", "codex", "--check"}, "open_devicehub"},
        {"not an app bundle", "Lumaro.bundle", {"--agent", "codex"}, "status"},
    };
    for (const auto& [name, bundle, args, tool] : rows) {
        const auto connector = home.bundle(bundle, stub);
        const auto begin = std::chrono::steady_clock::now();
        const auto run = home.run(connector, args, initialize() + toolCall(1, tool));
        // Waiting for a running instance takes 6 s, so an answer within 3 s shows that the
        // connector did not go through those retries.
        EXPECT_LT(std::chrono::steady_clock::now() - begin, 3s) << name;
        ASSERT_EQ(run.lines.size(), 2u) << name;
        EXPECT_EQ(json::parse(run.lines[1])["result"]["content"][0]["text"], unavailable) << name;
        EXPECT_EQ(run.status, 0) << name;
        EXPECT_TRUE(launches().empty()) << name;
        EXPECT_FALSE(std::filesystem::exists(lockFile())) << name;
    }
}

TEST_F(ConnectorStartTest, ARefusedSupportFolderStartsNoAppForAnyCall) {
    // Each call waited 6 s and left one more app running without its socket.
    const std::vector<std::pair<const char*, mode_t>> rows = {{"open to others", 0755},
                                                              {"group-readable", 0750}};
    for (const auto& [name, mode] : rows) {
        ASSERT_EQ(::chmod(home.support().c_str(), mode), 0);
        const auto connector = home.bundle("Lumaro.app", stub);
        const auto begin = std::chrono::steady_clock::now();
        const auto run = home.run(connector, {"--agent", "codex"},
                                  initialize() + toolCall(1, "status") +
                                      toolCall(2, "show_text", json{{"title", "T"}, {"text", "x"}}) +
                                      toolCall(3, "status"));
        EXPECT_LT(std::chrono::steady_clock::now() - begin, 2s) << name;
        // One answer to initialize and one to each of the three calls. The 2 s limit covers them
        // together, so none of them sat out the 6 s wait.
        ASSERT_EQ(run.lines.size(), 4u) << name;
        for (std::size_t i = 1; i < run.lines.size(); ++i)
            EXPECT_EQ(json::parse(run.lines[i])["result"]["content"][0]["text"], unavailable) << name;
        EXPECT_TRUE(launches().empty()) << name;
        EXPECT_FALSE(std::filesystem::exists(lockFile())) << name;
    }
}

TEST_F(ConnectorStartTest, ReportsAnAppThatCannotBeStartedWithoutWaiting) {
    const auto connector = home.bundle("Lumaro.app", std::nullopt);
    const auto begin = std::chrono::steady_clock::now();
    const auto run = home.run(connector, {"--agent", "codex"}, initialize() + toolCall(1, "status"));
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 3s);
    ASSERT_EQ(run.lines.size(), 2u);
    EXPECT_EQ(json::parse(run.lines[1])["result"]["content"][0]["text"], unavailable);
    EXPECT_EQ(run.error, "");
    EXPECT_FALSE(std::filesystem::exists(lockFile())) << "probing the lock never creates it";
}

/// Listens at `path` without ever accepting, its backlog filled by connections nobody reads: a hung app.
struct HungListener {
    // Returns early with full still false when the socket cannot be set up, so the caller has to
    // check it before relying on a hung listener.
    explicit HungListener(const std::filesystem::path& path) {
        const auto address = lumaro::SocketAddress::make(path.string());
        listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (!address || ::bind(listener, address->get(), lumaro::SocketAddress::length) != 0 ||
            ::listen(listener, 0) != 0)
            return;
        // How many connections fit into a backlog of 0 is up to the kernel, so they are added
        // until one is turned away.
        for (;;) {
            // Non-blocking, because a blocking connect to a full queue would hang the test itself.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (::connect(fd, address->get(), lumaro::SocketAddress::length) != 0) {
                ::close(fd);
                full = errno == EAGAIN;
                return;
            }
            queued.push_back(fd);
        }
    }
    ~HungListener() {
        for (const int fd : queued)
            ::close(fd);
        ::close(listener);
    }
    int listener = -1;
    // Owned here, like the listener, and closed by the destructor. A copy of this object would
    // close the same descriptors again.
    std::vector<int> queued;
    bool full = false;
};

TEST_F(ConnectorStartTest, WaitsForARunningInstanceWithinOneDeadlineWithoutStartingAnother) {
    // Each connect of a hung listener waits out its own bound: across 60 retries that was two minutes.
    for (const bool hung : {false, true}) {
        const auto name = hung ? "socket that never accepts" : "no socket";
        // The test plays the running instance by holding the lock. Close-on-exec matters: a
        // descriptor inherited by the connector would share the lock and keep it held after our
        // close.
        const int lock = ::open(lockFile().c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
        ASSERT_GE(lock, 0);
        ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
        std::optional<HungListener> listener;
        if (hung) {
            // Built in place, since the destructor closes the descriptors.
            listener.emplace(home.socket());
            ASSERT_TRUE(listener->full) << name;
        }
        const auto connector = home.bundle("Lumaro.app", stub);
        const auto begin = std::chrono::steady_clock::now();
        const auto run = home.run(connector, {"--agent", "codex"}, initialize() + toolCall(1, "status"), 20s);
        const auto waited = std::chrono::steady_clock::now() - begin;
        ::close(lock);
        // Closing a listener leaves its socket file behind, so the file is removed too; binding to
        // an existing path fails. Without a socket the removal does nothing.
        listener.reset();
        std::filesystem::remove(home.socket());
        ASSERT_EQ(run.lines.size(), 2u) << name;
        EXPECT_EQ(json::parse(run.lines[1])["result"]["content"][0]["text"], unavailable) << name;
        EXPECT_GE(waited, 6s) << name << ": 60 retries, 100 ms apart";
        // The 2 s above the retries leave room for start-up, but not for a connect timeout added
        // to each of the 60 tries.
        EXPECT_LT(waited, 8s) << name;
        EXPECT_TRUE(launches().empty()) << name;
    }
}
