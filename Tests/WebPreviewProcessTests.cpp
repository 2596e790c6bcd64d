// Web previews in the built app: quick renewals leave it running, a killed renderer is replaced, and the web
// engine comes and goes with them.
#include "Support/AppProcess.h"
#include "Support/Grandchildren.h"
#include "Support/ScreenFixture.h"
#include "Support/SocketClient.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <netinet/in.h>
#include <sys/socket.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

using namespace std::chrono_literals;
using lumaro::test::AppProcess;
using lumaro::test::grandchildren;
using lumaro::test::SocketClient;
using nlohmann::json;

namespace {

const std::string program = std::string(LUMARO_BUNDLE_DIR) + "/Contents/MacOS/Lumaro";
// The text stops inside the value of "operation", with its quote still open. Each use appends the
// operation's name, the closing quote and the rest of the object, as in close"} and a line break.
const std::string head = R"({"agent":"codex","session":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","operation":")";

/// A loopback port that nothing serves: bound once by the system's choice, then let go.
int unservedPort() {
    // The zeroed address asks for port 0, which lets the system pick a free one, and getsockname
    // reads the choice back. The socket never listens, and closing it leaves connections to that
    // port refused unless another program takes it.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

std::string webLine(int port) {
    return head + R"(web","title":"Page","content":"http://localhost:)" + std::to_string(port) + "/\"}\n";
}

class WebPreviewProcess : public testing::Test {
protected:
    lumaro::test::TempDir home;
    lumaro::test::ScreenFixture screens;
    std::unique_ptr<AppProcess> app;
    std::string socket = home.path().string() + "/Library/Application Support/Lumaro/check.sock";

    std::string errors = (home / "errors").string();

    void SetUp() override { start({}); }

    /// Starts the app with `extra` on top of the test's environment and waits until it serves.
    void start(const std::map<std::string, std::string>& extra) {
        std::map<std::string, std::string> environment{{"HOME", home.path().string()},
                                                       {"XDG_CONFIG_HOME", (home / "config").string()},
                                                       {"LANGUAGE", "en"}};
        // On X the app takes the test display's real screens; elsewhere a screen file on Qt's offscreen
        // platform.
        if (std::string(LUMARO_WEB_PLATFORM) == "xcb") {
            environment["QT_QPA_PLATFORM"] = "xcb";
        } else {
            environment["QT_QPA_PLATFORM"] = "offscreen";
            environment["LUMARO_SCREENS"] = screens.path();
            environment["DISPLAY"] = "";
        }
        // The user's own choices come from `extra` alone.
        environment["QT_LOGGING_RULES"] = "";
        environment["QTWEBENGINE_CHROMIUM_FLAGS"] = "";
        for (const auto& [name, value] : extra)
            environment[name] = value;
        app = std::make_unique<AppProcess>(program, std::vector<std::string>{"--check-bridge"}, environment,
                                           "/dev/null", "/dev/null", errors);
        ASSERT_TRUE(app->started());
        bool serving = false;
        for (int i = 0; i < 400 && !serving && !app->wait(0ms); ++i) {
            serving = SocketClient(socket).connected();
            if (!serving)
                std::this_thread::sleep_for(50ms);
        }
        ASSERT_TRUE(serving);
    }

    /// Ends the app in order and gives what it wrote to its standard error.
    std::string quit() {
        app->signal(SIGTERM);
        EXPECT_EQ(app->wait(20s), 0) << "an orderly quit";
        std::ifstream in(errors);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    void TearDown() override {
        // An app that has already ended, or was never made, gets no signal; the test body is where
        // such an end is noticed.
        if (!app || app->wait(0ms))
            return;
        app->signal(SIGTERM);
        EXPECT_EQ(app->wait(20s), 0) << "an orderly quit";
    }

    // Opens a new connection for each line and reads the reply for up to 20 seconds. No reply or
    // an empty one gives a null value, and text that is not JSON gives a discarded value instead
    // of a parser exception.
    json ask(const std::string& line) {
        SocketClient client(socket);
        client.write({line});
        const auto reply = client.readAll(20s);
        return reply && !reply->empty() ? json::parse(*reply, nullptr, false) : json();
    }

    /// The libraries the app has mapped, as one text.
    std::string maps() const {
        std::ifstream in("/proc/" + std::to_string(app->pid()) + "/maps");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

TEST_F(WebPreviewProcess, ThousandsOfRenewalsBetweenTwoUnservedPagesLeaveTheAppRunning) {
    const int ports[2] = {unservedPort(), unservedPort()};
    constexpr int renewals = 3000;
    // The ports take turns, so a renewal switches the page and does not just repeat it. Waiting 0
    // ms only looks whether the app has ended, which ties a crash to the renewal it followed.
    for (int i = 0; i < renewals; ++i) {
        const json reply = ask(webLine(ports[i % 2]));
        ASSERT_EQ(reply["ok"], true) << "renewal " << i << ": " << reply.dump();
        ASSERT_FALSE(app->wait(0ms)) << "the app ended after " << i << " renewals";
    }
    EXPECT_EQ(ask(head + "close\"}\n")["ok"], true);
}

TEST_F(WebPreviewProcess, TheWebEngineComesWithTheFirstWebPreviewAndItsRenderersGoWithTheLast) {
    const auto withoutWeb = [this] {
        const std::string mapped = maps();
        EXPECT_EQ(mapped.find("libQt6WebEngineCore"), std::string::npos) << "the web engine is loaded";
        // A GL context would load the driver (and on Mesa its compiler): none without a web view.
        EXPECT_EQ(mapped.find("_dri.so"), std::string::npos) << "a GL driver is loaded";
        EXPECT_EQ(mapped.find("libLLVM"), std::string::npos) << "a GL driver is loaded";
    };
    withoutWeb();
    // A text preview must not bring the engine in: it is tied to web content and not to previews
    // as such.
    EXPECT_EQ(ask(head + R"(text","title":"Notes","content":"Hello"})"
                         "\n")["ok"],
              true);
    withoutWeb();

    EXPECT_EQ(ask(webLine(unservedPort()))["ok"], true);
    // Checked without waiting: the engine must already be mapped when the reply arrives. Its
    // renderers start later, so they get up to 200 times 50 ms, or 10 seconds.
    EXPECT_NE(maps().find("libQt6WebEngineCore"), std::string::npos);
    bool rendering = false;
    for (int i = 0; i < 200 && !rendering; ++i) {
        rendering = !grandchildren(app->pid()).empty();
        if (!rendering)
            std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(rendering) << "no renderer process for the page";

    EXPECT_EQ(ask(head + "close\"}\n")["ok"], true);
    // Only the processes are expected to go. Whether the library stays mapped after the close is
    // not checked.
    bool ended = false;
    for (int i = 0; i < 200 && !ended; ++i) {
        ended = grandchildren(app->pid()).empty();
        if (!ended)
            std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(ended) << "the renderer outlived the last web preview";
}

TEST_F(WebPreviewProcess, TheWebEngineKeepsQuietUnlessTheUserAsks) {
    // The engine's setup report, its start notes, the page's console and Chromium's log reach the terminal
    // only when the user asks for them.
    struct Row {
        const char* name;
        std::map<std::string, std::string> environment;
        std::vector<std::string> shown, hidden;
    };
    const Row rows[] = {
        {"by default",
         {},
         {},
         {"qt.webenginecontext", "AA_ShareOpenGLContexts", "Sandboxing disabled",
          "WebEngineContext used before", "js:", ":ERROR:", ":INFO:"}},
        {"the user's logging rules",
         {{"QT_LOGGING_RULES", "qt.webenginecontext.info=true;js=true"}},
         {"qt.webenginecontext", "AA_ShareOpenGLContexts", "js:"},
         {":INFO:"}},
        {"the user's Chromium flags",
         {{"QTWEBENGINE_CHROMIUM_FLAGS", "--enable-logging=stderr --v=1"}},
         {":INFO:", ":VERBOSE1:"},
         {"qt.webenginecontext", "AA_ShareOpenGLContexts", "js:"}},
    };
    for (const Row& row : rows) {
        if (!app->wait(0ms))
            quit();
        start(row.environment);
        ASSERT_EQ(ask(webLine(unservedPort()))["ok"], true) << row.name;
        // Long enough for the engine to start, the error page to load and its script to run.
        std::this_thread::sleep_for(3s);
        EXPECT_EQ(ask(head + "close\"}\n")["ok"], true) << row.name;
        const std::string written = quit();
        for (const std::string& text : row.shown)
            EXPECT_NE(written.find(text), std::string::npos) << row.name << ": " << text << " in\n"
                                                             << written;
        for (const std::string& text : row.hidden)
            EXPECT_EQ(written.find(text), std::string::npos) << row.name << ": " << text << " in\n"
                                                             << written;
    }
}

TEST_F(WebPreviewProcess, APreviewWhoseRendererIsKilledGetsANewOne) {
    ASSERT_EQ(ask(webLine(unservedPort()))["ok"], true);
    std::set<int> first;
    for (int i = 0; i < 200 && first.empty(); ++i) {
        first = grandchildren(app->pid());
        if (first.empty())
            std::this_thread::sleep_for(50ms);
    }
    ASSERT_FALSE(first.empty()) << "no renderer process for the page";
    // The error page of the unserved address may take a process of its own: the one that stays is killed.
    std::this_thread::sleep_for(1s);
    first = grandchildren(app->pid());
    ASSERT_FALSE(first.empty());
    for (int pid : first)
        ::kill(pid, SIGKILL);
    bool renewed = false;
    for (int i = 0; i < 200 && !renewed; ++i) {
        for (int pid : grandchildren(app->pid()))
            renewed = renewed || !first.count(pid);
        if (!renewed)
            std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(renewed) << "the page was left without a renderer";
    EXPECT_FALSE(app->wait(0ms));
    EXPECT_EQ(ask(head + "close\"}\n")["ok"], true);
}

} // namespace
