// The built bundle end to end: the bridge check on a screen file, reopen, and the orderly quit by signal.
#include "Support/AppProcess.h"
#include "Support/ScreenFixture.h"
#include "Support/ScriptFile.h"
#include "Support/SocketClient.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

using namespace lumaro;
using namespace std::chrono_literals;
using lumaro::test::AppProcess;
using lumaro::test::SocketClient;
using nlohmann::json;

namespace {

// The build has to define LUMARO_BUNDLE_DIR as a string literal. The tests run the program found
// there as a separate process, so a stale bundle gives stale results.
const std::string program = std::string(LUMARO_BUNDLE_DIR) + "/Contents/MacOS/Lumaro";
// Shared by the requests that line() builds, so a text request and a later close belong to the
// same session.
const std::string session = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";

// Builds one request, ended by a newline. The extra part is pasted in unescaped and must begin
// with its own comma: line("text", R"(,"title":"Notes")") ends in
// "operation":"text","title":"Notes"} and the newline.
std::string line(const std::string& operation, const std::string& extra = "") {
    return R"({"agent":"claude-code","session":")" + session + R"(","operation":")" + operation + "\"" +
           extra + "}\n";
}

// Tests launch the bundle with start(), wait for its socket with serving(), talk to it through
// ask() and end it with a signal, whose exit code shows whether it quit in order. The app's HOME
// lies in a temporary folder, so runs do not share locks or sockets with an installed app.
class BundleTest : public testing::Test {
protected:
    // Must stay above homeFolder, whose initializer reads it.
    lumaro::test::TempDir home;
    lumaro::test::ScreenFixture screens;

    /// The HOME the app is started with; the temporary folder unless a case moves it.
    std::string homeFolder = home.path().string();
    // Worked out from homeFolder at each call, so a test that moves homeFolder moves these paths
    // together with the HOME of the next start().
    std::string support() const { return homeFolder + "/Library/Application Support/Lumaro"; }

    std::unique_ptr<AppProcess> start(const std::vector<std::string>& arguments) {
        auto app = std::make_unique<AppProcess>(program, arguments,
                                                std::map<std::string, std::string>{
                                                    {"HOME", homeFolder},
                                                    {"XDG_CONFIG_HOME", (home / "config").string()},
                                                    {"LUMARO_SCREENS", screens.path()},
                                                    {"QT_QPA_PLATFORM", "offscreen"},
                                                    {"LANGUAGE", "en"},
                                                    {"DISPLAY", ""},
                                                });
        // An ASSERT cannot be used in a function that returns a value, so a failed start is
        // recorded and the process object is still returned.
        EXPECT_TRUE(app->started());
        return app;
    }

    /// Waits until something answers on the socket.
    bool serving(const std::string& socket, AppProcess& app) {
        // Up to 300 rounds with a 50 ms pause, about 15 seconds. The probe connection sends
        // nothing and closes at once.
        for (int i = 0; i < 300; ++i) {
            if (SocketClient(socket).connected())
                return true;
            // A zero wait just polls. An app that has already exited will not open the socket any
            // more, so the loop gives up early.
            if (app.wait(0ms))
                return false;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    /// A codex that never answers and ignores the terminate request, which the setup window's check runs
    /// on the first launch.
    void installHangingCodex() const {
        // The script ignores SIGTERM before it writes its pid, so once codex.pid has content the
        // process is sure to resist a polite request to end. The pid is that of the shell itself,
        // which then loops without end.
        lumaro::test::writeScript(home / ".local/bin/codex", "trap '' TERM; echo $$ > '" +
                                                                 (home / "codex.pid").string() +
                                                                 "'; while :; do sleep 1; done\n");
    }
    /// The hanging codex's pid once it runs, else 0.
    pid_t hangingCodex() const {
        // An empty read means the script has not written its pid yet; the wait lasts up to 400
        // times 50 ms, about 20 seconds.
        for (int i = 0; i < 400 && lumaro::test::readText(home / "codex.pid").empty(); ++i)
            std::this_thread::sleep_for(50ms);
        const std::string text = lumaro::test::readText(home / "codex.pid");
        return text.empty() ? 0 : std::stoi(text);
    }

    // Opens a new connection for each request. A missing reply or one without its closing newline
    // becomes a null value, and broken JSON a discarded one instead of an exception, so the
    // caller's comparisons fail rather than the helper.
    static json ask(const std::string& socket, const std::string& text) {
        SocketClient client(socket);
        client.write({text});
        const auto reply = client.readAll(10s);
        if (!reply || reply->empty() || reply->back() != '\n')
            return json();
        return json::parse(*reply, nullptr, false);
    }
};

TEST_F(BundleTest, BridgeCheckAnswersOffscreenAndQuitsInOrderOnSigterm) {
    auto app = start({"--check-bridge"});
    const std::string socket = support() + "/check.sock";
    ASSERT_TRUE(serving(socket, *app));

    json reply = ask(socket, line("status"));
    EXPECT_EQ(reply["ok"], true);
    EXPECT_EQ(reply["mode"], "offscreen");
    EXPECT_EQ(reply["agent"], "claude-code");
    EXPECT_EQ(reply["display"], "eDP-1") << "the built-in screen of the file is the AI display";
    EXPECT_EQ(reply["ready"], true);
    EXPECT_EQ(reply["watchEnabled"], true);
    EXPECT_EQ(reply["nativeReady"], true);
    EXPECT_EQ(reply["browserReady"], true) << "check mode needs no Chrome for Testing";

    reply = ask(socket, line("text", R"(,"title":"Notes","content":"Hello")"));
    EXPECT_EQ(reply["ok"], true);
    EXPECT_EQ(reply["mode"], "offscreen");
    EXPECT_EQ(reply["ownWindow"], true);
    EXPECT_EQ(reply["activePreviews"], 1);

    reply = ask(socket, line("chrome", R"(,"content":"http://localhost:3000")"));
    // Compares the whole object, so an additional field in the reply fails as well.
    EXPECT_EQ(reply,
              (json{{"ok", true}, {"native", "chrome"}, {"mode", "offscreen"}, {"result", "validated-only"}}))
        << "nothing is launched";

    reply = ask(socket, line("close"));
    EXPECT_EQ(reply["ownWindow"], false);

    SocketClient bad(socket);
    // This request has neither session nor operation; the reply is compared byte for byte,
    // including the newline.
    bad.write({"{\"agent\":\"codex\"}\n"});
    EXPECT_EQ(bad.readAll(5s),
              "{\"ok\":false,\"reason\":\"Invalid request. Use a trusted local development URL, "
              "plain text or a small rectangular table without formulas.\"}\n");

    // A second check instance finds the lock taken and leaves the first one's socket alone.
    auto second = start({"--check-bridge"});
    EXPECT_EQ(second->wait(20s), 1);
    EXPECT_EQ(ask(socket, line("status"))["ok"], true);

    app->signal(SIGTERM);
    EXPECT_EQ(app->wait(10s), 0);
    EXPECT_FALSE(std::filesystem::exists(socket)) << "quitting removes our socket";
    // Opened without O_CREAT, so this also shows that the lock file itself outlives the app,
    // unlike the socket.
    const int fd = open((support() + "/check.lock").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // LOCK_NB makes the call fail at once if another process still holds the lock, where a plain
    // request would hang the test.
    EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0) << "the lock is free again";
    close(fd);
}

TEST_F(BundleTest, ConnectorInCheckModeReachesTheBridgeCheck) {
    auto app = start({"--check-bridge"});
    ASSERT_TRUE(serving(support() + "/check.sock", *app));
    const std::string input = (home / "mcp-in").string(), output = (home / "mcp-out").string();
    // The temporary stream is closed at the end of this statement, so the three messages are on
    // disk before the connector opens the file as its input.
    std::ofstream(input)
        << R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18",)"
           R"("capabilities":{},"clientInfo":{"name":"test","version":"1"}}})"
           "\n"
        << R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
           "\n"
        << R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"show_text",)"
           R"("arguments":{"title":"Notes","text":"Hello"}}})"
           "\n";
    AppProcess connector(std::string(LUMARO_BUNDLE_DIR) + "/Contents/Helpers/LumaroMCP",
                         {"--agent", "codex", "--check"}, {{"HOME", home.path().string()}}, input, output);
    ASSERT_EQ(connector.wait(30s), 0);
    std::ifstream in(output);
    // Keeps just the last line of the output. The notification gets no response, so that line
    // should answer the tool call, which the check for id 2 confirms.
    std::string last, text;
    while (std::getline(in, text))
        last = text;
    const json response = json::parse(last, nullptr, false);
    ASSERT_TRUE(response.is_object()) << last;
    EXPECT_EQ(response["id"], 2);
    EXPECT_EQ(response["result"]["isError"], false);
    // The bridge's reply travels as text inside the connector's response, so it has to be parsed a
    // second time.
    const json reply = json::parse(response["result"]["content"][0]["text"].get<std::string>());
    EXPECT_EQ(reply["mode"], "offscreen");
    EXPECT_EQ(reply["ownWindow"], true);
    app->signal(SIGTERM);
    EXPECT_EQ(app->wait(10s), 0);
}

TEST_F(BundleTest, MissingLeavesTheAiDisplayUnchosen) {
    auto app = start({"--check-bridge", "--missing"});
    const std::string socket = support() + "/check.sock";
    ASSERT_TRUE(serving(socket, *app));
    const json reply = ask(socket, line("text", R"(,"title":"Notes","content":"Hello")"));
    EXPECT_EQ(reply["ok"], false);
    EXPECT_EQ(reply["reason"], "No unambiguous AI display or test running. Wait.");
    EXPECT_EQ(reply["display"], "");
    app->signal(SIGINT);
    EXPECT_EQ(app->wait(10s), 0);
}

TEST_F(BundleTest, SupportFolderThatIsALinkGetsNothingInside) {
    lumaro::test::TempDir elsewhere;
    // With access limited to the owner, the folder's permissions give no ground for refusal, which
    // leaves the link as the reason.
    ASSERT_EQ(chmod(elsewhere.path().c_str(), 0700), 0);
    std::filesystem::create_directories(std::filesystem::path(support()).parent_path());
    std::filesystem::create_directory_symlink(elsewhere.path(), support());
    auto app = start({"--check-bridge"});
    // The signal is handled only once start-up is done, so by the exit every file it would make exists.
    ASSERT_TRUE(app->catching(SIGTERM, 20s));
    app->signal(SIGTERM);
    EXPECT_EQ(app->wait(20s), 0);
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path())) << "neither check.lock nor check.sock";
}

TEST_F(BundleTest, AnAgentLaunchThatCannotServeItsSocketExits) {
    struct Row {
        const char* name;
        std::function<void()> arrange;
        std::vector<std::string> arguments;
        bool exits;
    };
    const auto openFolder = [this] {
        // The mode is set explicitly because the one create_directories() gives depends on the
        // umask.
        std::filesystem::create_directories(support());
        chmod(support().c_str(), 0755);
    };
    // The socket path gets one byte too many for the address: the lock is taken, the socket fails.
    const auto longHome = [this] {
        const std::string tail = "/Library/Application Support/Lumaro/app.sock";
        // Fills the path up to exactly 104 bytes. The tail has 44, so a temporary path of 30 gives
        // 104 - 30 - 1 - 44 = 29 letters, and 30 + 1 + 29 + 44 is 104 again. The subtraction is
        // unsigned, so the temporary path may have at most 59 bytes.
        const auto deep = home / std::string(104 - home.path().string().size() - 1 - tail.size(), 'h');
        std::filesystem::create_directories(deep);
        homeFolder = deep.string();
    };
    const std::vector<Row> rows = {
        {"open folder", openFolder, {"--agent-launch"}, true},
        {"socket path too long", longHome, {"--agent-launch"}, true},
        {"open folder, started by hand", openFolder, {}, false},
    };
    for (const auto& row : rows) {
        // The rows share one temporary home, so the moved HOME and the folder left by the row
        // before are undone first; arrange() has to run after that.
        homeFolder = home.path().string();
        std::filesystem::remove_all(home.path() / "Library");
        row.arrange();
        auto app = start(row.arguments);
        if (row.exits) {
            // It ran on unseen, and the connector started one more with every call.
            EXPECT_EQ(app->wait(20s), 1) << row.name;
        } else {
            // Started by hand, the app keeps running without its socket and still quits in order.
            ASSERT_TRUE(app->catching(SIGTERM, 20s)) << row.name;
            app->signal(SIGTERM);
            EXPECT_EQ(app->wait(10s), 0) << row.name;
        }
    }
}

TEST_F(BundleTest, SecondNormalStartHandsOverAndExits) {
    auto app = start({"--agent-launch"});
    const std::string socket = support() + "/app.sock";
    ASSERT_TRUE(serving(socket, *app));
    EXPECT_TRUE(std::filesystem::exists(support() + "/reopen.sock"));

    auto second = start({});
    // Exit code 0 marks a successful handover; a second check instance, by contrast, ends with 1.
    EXPECT_EQ(second->wait(20s), 0);
    EXPECT_FALSE(app->wait(0ms)) << "the first instance runs on";
    EXPECT_EQ(ask(socket, line("status"))["mode"], "live");

    app->signal(SIGHUP);
    EXPECT_EQ(app->wait(10s), 0);
    EXPECT_FALSE(std::filesystem::exists(socket));
    EXPECT_FALSE(std::filesystem::exists(support() + "/reopen.sock"));
}

TEST_F(BundleTest, QuittingDuringAHangingCliCheckIsQuickAndAStartMeanwhileRuns) {
    installHangingCodex();
    auto app = start({});
    const pid_t codex = hangingCodex();
    ASSERT_GT(codex, 0) << "the check runs codex";
    ASSERT_TRUE(app->catching(SIGTERM, 20s));

    // Taken before the signal, so the two-second limit covers the whole way to the exit, including
    // the launch of the second instance.
    const auto quit = std::chrono::steady_clock::now();
    app->signal(SIGTERM);
    // A start while the first instance is ending: it no longer listens for reopen requests.
    for (int i = 0; i < 400 && std::filesystem::exists(support() + "/reopen.sock"); ++i)
        std::this_thread::sleep_for(5ms);
    auto second = start({});
    EXPECT_EQ(app->wait(10s), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - quit, 2s) << "quitting does not wait for the CLI";
    // Signal 0 delivers nothing and just asks whether the pid exists. An unreaped zombie would
    // still count as existing, so the app must also have collected its child.
    EXPECT_NE(::kill(codex, 0), 0) << "the CLI was ended";

    EXPECT_TRUE(serving(support() + "/app.sock", *second)) << "the second start runs instead of vanishing";
    second->signal(SIGTERM);
    EXPECT_EQ(second->wait(10s), 0);
}

TEST_F(BundleTest, ACliCheckEndsWithAKilledApp) {
    installHangingCodex();
    auto app = start({});
    const pid_t codex = hangingCodex();
    ASSERT_GT(codex, 0) << "the check runs codex";
    // SIGKILL cannot be handled, so the app gets no chance to clean up and the CLI has to end by
    // other means.
    app->signal(SIGKILL);
    app->wait(10s);
    bool gone = false;
    for (int i = 0; i < 300 && !gone; ++i) {
        // Adopted by whoever reaps orphans here; a zombie no longer runs.
        const std::string stat = lumaro::test::readText("/proc/" + std::to_string(codex) + "/stat");
        // The state letter follows the name in parentheses, as in "123 (codex) Z 1". An empty read
        // means the process entry is gone.
        gone = stat.empty() || stat.find(") Z ") != std::string::npos;
        std::this_thread::sleep_for(10ms);
    }
    // An EXPECT lets the test go on, so a script that is still looping is killed below instead of
    // outliving the test run.
    EXPECT_TRUE(gone);
    if (!gone)
        ::kill(codex, SIGKILL);
}

} // namespace
