// Staged browsers on a real X desktop with a real Chromium in a Playwright cache layout, attached by a
// real Playwright: the window on the AI display without focus, the lease and every way it ends.
#include "Browser/StagedBrowser.h"
#include "Posix/ChildProcess.h"
#include "Posix/ProcessInfo.h"
#include "ServerWindow.h"
#include "Support/ChromeInstall.h"
#include "Support/EventLoop.h"
#include "Support/LeasedReply.h"
#include "Support/LocalHttpServer.h"
#include "Support/TestSupport.h"
#include "Support/TestWindowProcess.h"
#include "Support/XTool.h"
#include "TestApp.h"
#include "X11/X11Desktop.h"

#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <fstream>
#include <sys/stat.h>

namespace lumaro {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;
using test::ScopedEnv;
using test::TempDir;
using test::TestWindowProcess;
using test::waitFor;
using test::XTool;
namespace fs = std::filesystem;

// The AI display is the second monitor (HDMI-1, right of the built-in one); this is its target area.
const Rect aiDisplay{1920, 0, 1920, 1080};
// The area requested for the browser is kept in from the display's edges; the first test then
// checks the real outer frame against the whole of aiDisplay, not against this smaller area.
const Rect target = aiDisplay.inset(12);

// A killed process keeps its /proc entry until its parent reaps it, so a zombie counts as dead
// here. Without that check the waits for an ended browser could run out although it had exited.
bool alive(int32_t pid) {
    const auto info = ProcessInfo::read(pid);
    return info && !info->zombie;
}

// Turns whichever alternative is held into text for assertion messages. An Error gets the prefix
// "error: ", so a test that compares with the plain message of a Failure can't be satisfied by an
// Error.
std::string describe(const StagedBrowser::Outcome& outcome) {
    if (const auto* f = std::get_if<StagedBrowser::Failure>(&outcome))
        return f->message;
    if (const auto* e = std::get_if<StagedBrowser::Error>(&outcome))
        return "error: " + e->detail;
    return std::get<std::string>(outcome);
}

// Members are built in declaration order and destroyed in reverse: the folder comes first, then
// the environment that points into it, then the desktop, and the browser object after the desktop
// services it is built from. Keep that order when adding members.
class StagedBrowserX11Test : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "x11 tests run under Tests/x11-desktop";
        std::string error;
        ASSERT_FALSE(test::installChrome(dir / "home/.cache/ms-playwright", error).empty()) << error;
        // TMPDIR already names this folder, but nothing has created it yet; profiles() would throw
        // on a missing directory.
        fs::create_directories(dir / "tmp");
        x11 = X11Desktop::open();
        ASSERT_TRUE(x11);
        // The user's own work has the focus on the first monitor.
        user.emplace(std::vector<std::string>{"--title", "Notes", "--at", "50,50"});
        // Activation is asynchronous, so the wait below is what establishes the starting focus.
        // The tests compare later focus with this state.
        user->command("activate " + std::to_string(user->window()));
        ASSERT_TRUE(waitFor([&] { return x11->runningApps().frontmost() == user->pid(); }, 5));
        http.page("/page", "<!doctype html><title>Staged page</title><p>Staged</p>");
        staged = std::make_unique<StagedBrowser>(x11->runningApps(), x11->windowServer());
    }

    void TearDown() override {
        // The object goes first, while its browser may still run; the kill below then ends
        // whatever is left, such as the browser that is meant to outlive the shutdown. A negative
        // pid addresses the whole process group, and a group that is already gone only makes kill
        // return an error, which is ignored.
        staged.reset();
        // Each browser leads a process group of its own: its helpers go with it.
        for (const int32_t pid : launched)
            ::kill(-pid, SIGKILL);
    }

    // Runs the start to its end on a nested event loop, so the local page is served and timers
    // fire meanwhile. Passing nullopt starts a browser without an owner, and the two callbacks
    // keep reporting the same area and display name.
    StagedBrowser::Outcome start(std::optional<BrowserOwner> who) {
        const std::string site = http.origin().toStdString() + "/page";
        auto outcome = QCoro::waitFor(staged->start(
            *NativeFrame::make(target), site, who, [] { return std::optional<Rect>(target); },
            [] { return std::optional<std::string>("HDMI-1"); }));
        // Pids are collected whatever the outcome, so a browser left by a failed start is still
        // killed in TearDown.
        for (const auto& profile : profiles())
            if (const auto pid = browserOf(profile))
                launched.push_back(*pid);
        return outcome;
    }

    // Finds profiles by their name prefix, which leaves out the folders Chromium itself makes in
    // the same place. Directory order is unspecified, so front() identifies a profile only while
    // there is just one.
    std::vector<fs::path> profiles() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(dir / "tmp"))
            if (entry.path().filename().string().starts_with("Lumaro-"))
                found.push_back(entry.path());
        return found;
    }

    /// The browser process using this profile, from /proc.
    static std::optional<int32_t> browserOf(const fs::path& profile) {
        const std::string flag = "--user-data-dir=" + profile.string();
        for (const auto& entry : fs::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            // Only all-digit names are processes; any other name would make std::stoi throw or
            // give a false pid.
            if (name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            // A process may exit between the listing and this open. The stream then yields an
            // empty string, which matches nothing.
            std::ifstream in(entry.path() / "cmdline");
            std::string all((std::istreambuf_iterator<char>(in)), {});
            // Arguments in cmdline are separated by NUL bytes, which std::string keeps, so each
            // flag can be searched for in the whole text. Chromium's helpers carry --type= and are
            // skipped, leaving the main browser process.
            if (all.find(flag) != std::string::npos && all.find("--type=") == std::string::npos)
                return std::stoi(name);
        }
        return std::nullopt;
    }

    /// Runs the Playwright attach script with the event loop turning, so the local page keeps answering.
    json attach(const fs::path& connection, const std::string& action = "inspect") {
        QProcess node;
        // Standard output must hold nothing but the JSON; warnings on standard error would
        // otherwise break the parse.
        node.setProcessChannelMode(QProcess::SeparateChannels);
        node.start("node", {QString(LUMARO_TESTS_DIR "/mcp-client/attach.mjs"),
                            QString::fromStdString(connection.string()), QString::fromStdString(action)});
        // A node that fails to start is also NotRunning, so this ends at once and the empty output
        // becomes an error object below.
        const bool ended = waitFor([&] { return node.state() == QProcess::NotRunning; }, 40);
        if (!ended) {
            node.kill();
            node.waitForFinished(2000);
            return {{"error", "attach timed out"}};
        }
        const auto out = node.readAllStandardOutput().toStdString();
        // With exceptions off, bad output gives a discarded value. It is returned as an object
        // with an "error" key, so the caller's comparison fails and can show the text.
        const auto parsed = json::parse(out, nullptr, false);
        if (parsed.is_discarded())
            return {{"error", out + node.readAllStandardError().toStdString()}};
        return parsed;
    }

    std::vector<ServerWindow> windowsOf(int32_t pid) const {
        std::vector<ServerWindow> found;
        // A failed listing counts as no windows, which fails the caller's check for exactly one.
        for (const auto& w : ServerWindow::list(x11->windowServer()).value_or(std::vector<ServerWindow>{}))
            if (w.key.pid == pid)
                found.push_back(w);
        return found;
    }

    TempDir dir;
    ScopedEnv home{"HOME", (dir / "home").string()};
    // An inherited cache path could take precedence over the one under HOME, where SetUp installs
    // the browser.
    ScopedEnv xdg{"XDG_CACHE_HOME", std::nullopt};
    ScopedEnv tmp{"TMPDIR", (dir / "tmp").string()};
    std::unique_ptr<X11Desktop> x11;
    std::optional<TestWindowProcess> user;
    test::LocalHttpServer http;
    std::unique_ptr<StagedBrowser> staged;
    std::vector<int32_t> launched;
    // The owner is the test process itself, which stays alive throughout, so the lease can't end
    // through the owner's death unless a test passes another pid.
    BrowserOwner owner{AgentRequest::Agent::codex, Uuid::random(), ::getpid()};
};

TEST_F(StagedBrowserX11Test, PlaywrightDrivesTheOnePageOfAWindowOnTheAIDisplayThatNeverTookFocus) {
    const std::string activeBefore = XTool::rootProperty("_NET_ACTIVE_WINDOW");
    const auto outcome = start(owner);
    ASSERT_TRUE(std::holds_alternative<std::string>(outcome)) << describe(outcome);
    const json reply = json::parse(std::get<std::string>(outcome));
    ASSERT_EQ(profiles().size(), 1u);
    const fs::path profile = profiles().front();
    const fs::path file = profile / "connection.json";
    EXPECT_TRUE(test::leasedReply(reply, profile));
    std::ifstream in(file);
    const json connection = json::parse(in, nullptr, false);
    ASSERT_TRUE(connection.is_object());
    // The count pins the file to endpointURL, targetId and pid; a further field fails here.
    EXPECT_EQ(connection.size(), 3u);
    EXPECT_TRUE(connection["endpointURL"].get<std::string>().starts_with("ws://127.0.0.1:"));
    EXPECT_FALSE(connection["targetId"].get<std::string>().empty());
    const int32_t pid = connection["pid"].get<int32_t>();
    // Compares the pid the file reports with the one found independently through /proc.
    EXPECT_EQ(browserOf(profile), pid);
    // The running browser counts as Chrome for Testing, bundle and all, as routing and setup see it.
    const auto app = x11->runningApps().app(pid);
    ASSERT_TRUE(app);
    EXPECT_EQ(app->bundle, "com.google.chrome.for.testing");
    EXPECT_EQ(app->bundlePath, StagedBrowser::bundle()->string());
    EXPECT_EQ(TestApp::identify(app->bundle, app->executable), TestApp::browser);

    // Comparing the whole object also rejects an error reply, an extra context or a second page.
    const json seen = attach(file);
    EXPECT_EQ(seen, json({{"contexts", 1},
                          {"pages", 1},
                          {"url", http.origin().toStdString() + "/page"},
                          {"title", "Staged page"}}));

    // One window, its outer frame inside the AI display; the user's window kept the focus throughout.
    const auto windows = windowsOf(pid);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_TRUE(aiDisplay.contains(windows.front().frame))
        << windows.front().frame.x << "," << windows.front().frame.y;
    EXPECT_EQ(XTool::rootProperty("_NET_ACTIVE_WINDOW"), activeBefore);
    EXPECT_EQ(x11->runningApps().frontmost(), user->pid());

    const auto begin = std::chrono::steady_clock::now();
    EXPECT_TRUE(QCoro::waitFor(staged->stop(owner)));
    // Checked without waiting: stop must not complete before the process is gone. The profile
    // folder may go slightly later, and the four-second limit covers both.
    EXPECT_FALSE(alive(pid));
    EXPECT_TRUE(waitFor([&] { return !fs::exists(profile); }, 2));
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 4s);
}

TEST_F(StagedBrowserX11Test, TheBrowserOfAKilledConnectorEnds) {
    int error = 0;
    // A separate process plays the connector so that it can be killed without ending the test; its
    // pid is what ties the lease to it.
    auto connector = ChildProcess::launch("/bin/sleep", {"120"}, error);
    ASSERT_TRUE(connector);
    const BrowserOwner who{AgentRequest::Agent::claude, Uuid::random(), connector->pid()};
    const auto outcome = start(who);
    ASSERT_TRUE(std::holds_alternative<std::string>(outcome)) << describe(outcome);
    const fs::path profile = profiles().front();
    const auto pid = browserOf(profile);
    ASSERT_TRUE(pid);
    connector->kill();
    // The browser's time limit starts only once the connector is known to have ended.
    ASSERT_TRUE(waitFor([&] { return connector->terminated(); }, 2));
    EXPECT_TRUE(waitFor([&] { return !alive(*pid); }, 2.5));
    EXPECT_TRUE(waitFor([&] { return !fs::exists(profile); }, 2));
    EXPECT_FALSE(staged->active(who));
}

TEST_F(StagedBrowserX11Test, ClosingTheBrowsersWindowFreesTheLease) {
    const auto outcome = start(owner);
    ASSERT_TRUE(std::holds_alternative<std::string>(outcome)) << describe(outcome);
    const fs::path profile = profiles().front();
    const auto pid = browserOf(profile);
    ASSERT_TRUE(pid);
    // The agent's Playwright closes the one page, and with it the window.
    EXPECT_EQ(attach(profile / "connection.json", "close")["pages"], 1);
    EXPECT_TRUE(waitFor([&] { return !alive(*pid); }, 4));
    EXPECT_TRUE(waitFor([&] { return !fs::exists(profile); }, 2));
    EXPECT_FALSE(staged->active(owner));
}

TEST_F(StagedBrowserX11Test, AFocusChangeDuringTheStartEndsIt) {
    TestWindowProcess other(std::vector<std::string>{"--title", "Other", "--at", "400,400"});
    // The window manager focuses a new window when it gets to it; only then is the focus handed back.
    other.command("activate " + std::to_string(other.window()));
    ASSERT_TRUE(waitFor([&] { return x11->runningApps().frontmost() == other.pid(); }, 5));
    user->command("activate " + std::to_string(user->window()));
    ASSERT_TRUE(waitFor([&] { return x11->runningApps().frontmost() == user->pid(); }, 5));
    // Fires inside the event loop that start runs, so the focus moves while the browser is still
    // coming up. A start that finished within 300 ms would miss it and return a reply instead of
    // the message.
    QTimer::singleShot(300ms, [&] { other.command("activate " + std::to_string(other.window())); });
    const auto outcome = start(owner);
    EXPECT_EQ(describe(outcome), "Focus changed. Stopping test browser.");
    // The failure is returned while the browser still runs, so start could record its pid; its end
    // and the removal of its profile are awaited separately.
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_TRUE(waitFor([&] { return !alive(launched.front()); }, 6));
    EXPECT_TRUE(waitFor([&] { return profiles().empty(); }, 2));
}

TEST_F(StagedBrowserX11Test, AStoppedBrowserIsKilledAndLeavesNothingInTheTemporaryFolder) {
    const auto outcome = start(owner);
    ASSERT_TRUE(std::holds_alternative<std::string>(outcome)) << describe(outcome);
    const auto pid = browserOf(profiles().front());
    ASSERT_TRUE(pid);
    // Lists every entry, not just profiles, and reads the folder afresh on each call so that it
    // can be polled.
    const auto leftInTemporaryFolder = [&] {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir / "tmp"))
            found.push_back(entry.path().filename().string());
        return found;
    };
    // Chromium keeps its singleton socket in a folder of its own here, which only a clean exit removes.
    ASSERT_TRUE(std::ranges::any_of(leftInTemporaryFolder(), [](const std::string& name) {
        return name.starts_with("org.chromium.Chromium.");
    }));
    ::kill(*pid, SIGSTOP);
    EXPECT_TRUE(QCoro::waitFor(staged->stop(owner)));
    EXPECT_FALSE(alive(*pid));
    EXPECT_FALSE(staged->active(owner));
    EXPECT_TRUE(waitFor([&] { return leftInTemporaryFolder().empty(); }, 2))
        << leftInTemporaryFolder().size();
}

TEST_F(StagedBrowserX11Test, AChromeBrowserOutlivesTheShutdown) {
    // No owner is given, so no lease binds this browser to an agent.
    const auto outcome = start(std::nullopt);
    ASSERT_TRUE(std::holds_alternative<std::string>(outcome)) << describe(outcome);
    const auto pid = browserOf(profiles().front());
    ASSERT_TRUE(pid);
    staged->shutdown();
    staged.reset();
    // Turns the event loop for a while after the object is gone, so that a delayed kill would show
    // before the check.
    test::runFor(1);
    EXPECT_TRUE(alive(*pid));
}

} // namespace
} // namespace lumaro
