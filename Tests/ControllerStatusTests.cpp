// Status requests over the socket, answered on the main thread: every state's keys, what a reply before
// did, the previews a display change leaves behind closed, and the browser cache's changes seen at once.
#include "Core/Controller.h"
#include "Fakes/FakeDesktop.h"
#include "Fakes/FakeDisplaySource.h"
#include "Fakes/ThreadSafeTrust.h"
#include "HomeFolder.h"
#include "Support/ControllerLaunch.h"
#include "Support/EventLoop.h"
#include "Support/ScriptFile.h"
#include "Support/SocketClient.h"
#include "Support/TestSupport.h"
#include "Support/TwoScreens.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>

using namespace lumaro;
using lumaro::test::builtin;
using lumaro::test::external;
using lumaro::test::externalId;
using lumaro::test::FakeDisplaySource;
using lumaro::test::ScopedEnv;
using lumaro::test::SocketClient;
using lumaro::test::TempDir;
using lumaro::test::waitFor;
using nlohmann::json;

namespace {

// Launches controllers over fake displays and checks their status replies by two routes: as JSON
// through the local socket and straight from dispatch(). The fixture gives a test its own home,
// config and cache folders. launch() starts a controller there and records the socket path, and
// ask() sends a request to that path from a second thread while the main thread keeps running
// events. Because ask() uses the recorded path, launch() has to come first. call() skips the
// socket, so comparing both replies shows whether they rest on the same state.
const std::string mine = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
const std::string other = "11111111-2222-3333-4444-555555555555";
const std::string third = "99999999-8888-7777-6666-555555555555";

// The newline belongs to what goes over the socket; callers that hand the text to
// AgentRequest::decode() cut it off again. Only text requests get a title and content.
std::string line(const std::string& operation, const std::string& session = mine,
                 const std::string& agent = "codex") {
    json request = {{"agent", agent}, {"session", session}, {"operation", operation}};
    if (operation == "text") {
        request["title"] = "Notes";
        request["content"] = "Hello";
    }
    return request.dump() + "\n";
}

// Decodes the very text that ask(line("status")) sends, minus its newline, so both routes carry
// the same agent and session. The result is dereferenced unchecked, so line() must keep producing
// a request that decodes.
AgentRequest status() {
    return *AgentRequest::decode(line("status").substr(0, line("status").size() - 1));
}

class ControllerStatusTest : public testing::Test {
protected:
    void SetUp() override {
        trust.all();
        // The user's own work: a window list is never empty.
        desktop.add({.pid = 6, .number = 100, .frame = {0, 0, 1000, 800}});
    }

    // The switch decides the socket's name, so ask() reaches the controller launched last:
    // check.sock with --check-bridge, app.sock otherwise.
    std::unique_ptr<Controller> launch(std::vector<std::string> switches = {}) {
        // Searched before the vector is moved into launchController(); afterwards its contents
        // could not be relied on.
        const bool check = std::ranges::find(switches, "--check-bridge") != switches.end();
        socket = HomeFolder::support() + (check ? "/check.sock" : "/app.sock");
        return test::launchController(std::move(switches), displays, desktop, trust);
    }

    /// Asks over the socket while the main loop runs and answers.
    json ask(const std::string& request) const {
        // The client blocks while it reads, and the main thread has to answer, so the client gets
        // a thread of its own; on the main thread it would wait for a reply that nothing could
        // produce. The request is captured by copy because the lambda runs outside this call's
        // thread.
        auto pending = std::async(std::launch::async, [this, request] {
            SocketClient client(socket);
            client.write({request});
            return client.readAll(std::chrono::milliseconds(3000));
        });
        // A wait of zero seconds only polls the future, so the event loop keeps turning between
        // checks. If this gives up early, get() below still blocks until the client's read ends.
        waitFor([&] { return pending.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 5);
        const auto reply = pending.get();
        // Parsing an empty text would throw, so no reply becomes a null value that the callers'
        // expectations then fail on.
        if (!reply || reply->empty())
            return json();
        return json::parse(*reply);
    }

    // Runs the coroutine to its end on the calling thread, with the test's own process as the
    // asking one.
    static json call(Controller& controller, const AgentRequest& r) {
        return QCoro::waitFor(controller.dispatch(r, getpid()));
    }

    // Comes first because the members below build their paths from it. Members are initialised in
    // this order and destroyed in reverse, so the folder also outlasts them.
    TempDir home;
    ScopedEnv homeEnv{"HOME", home.path().string()};
    ScopedEnv config{"XDG_CONFIG_HOME", (home / "config").string()};
    ScopedEnv cache{"XDG_CACHE_HOME", (home / "cache").string()};
    ScopedEnv language{"LANGUAGE", "en_GB"};
    FakeDisplaySource displays{{builtin(), external()}};
    FakeDesktop desktop;
    test::ThreadSafeTrust trust;
    std::string socket;
};

TEST_F(ControllerStatusTest, EveryStateShowsInTheReplyOverTheSocket) {
    struct Row {
        const char* name;
        std::vector<std::string> switches;
        std::function<void(Controller&)> setUp;
        json expected; // some of the reply's keys
    };
    const auto show = [](const std::string& session, const std::string& agent) {
        // Captures by copy: the returned function is called after show() has returned, when
        // references to its parameters would dangle.
        return [=](Controller& c) {
            const std::string text = line("text", session, agent);
            ASSERT_EQ(call(c, *AgentRequest::decode(text.substr(0, text.size() - 1)))["ok"], true);
        };
    };
    // Rows share one home, and a chosen display and the pause flag are stored there. "nothing
    // chosen" therefore has to come first, and "routing paused" after the live rows that wait for
    // the watch.
    const Row rows[] = {
        {"nothing chosen",
         {},
         [](Controller&) {},
         {{"ok", true}, {"display", ""}, {"ready", false}, {"nativeReady", false}, {"watchEnabled", true}}},
        {"ready",
         {},
         [](Controller& c) { c.select(externalId); },
         {{"ok", true},
          {"ready", true},
          {"ownWindow", false},
          {"activePreviews", 0},
          {"mode", "live"},
          {"nativeReady", true},
          {"watchActive", true}}},
        {"own window",
         {},
         [&](Controller& c) {
             c.select(externalId);
             show(mine, "codex")(c);
         },
         {{"ownWindow", true},
          {"activePreviews", 1},
          {"onTarget", true},
          {"visible", true},
          {"overlap", false}}},
        {"the session is another agent's",
         {},
         [&](Controller& c) {
             // The session is the one the status asks about, but the preview belongs to
             // claude-code while the status comes from codex. It is refused as owner, yet the
             // preview still counts.
             c.select(externalId);
             show(mine, "claude-code")(c);
         },
         {{"ok", false}, {"reason", "Wrong owner."}, {"ownWindow", false}, {"activePreviews", 1}}},
        {"both slots taken",
         {},
         [&](Controller& c) {
             // Two previews of other sessions fill the slots, so the asking session is told ok but
             // not ready.
             c.select(externalId);
             show(other, "codex")(c);
             show(third, "claude-code")(c);
         },
         {{"ok", true}, {"ready", false}, {"activePreviews", 2}}},
        {"routing paused",
         {},
         [](Controller& c) {
             c.select(externalId);
             c.menu().changeAutomatic(false);
         },
         {{"watchEnabled", false}}},
        {"check mode",
         {"--check-bridge"},
         [&](Controller& c) { show(mine, "codex")(c); },
         {{"mode", "offscreen"}, {"ownWindow", true}, {"windowAccess", "none"}, {"browserReady", true}}},
    };
    for (const Row& row : rows) {
        auto controller = launch(row.switches);
        row.setUp(*controller);
        // The watch starts some time after the choice. Waiting lets the state settle, so that the
        // socket reply and the later dispatcher reply can be equal. Rows without a watch, without
        // a display or with routing paused would wait in vain.
        if (controller->nativeWindows().watch && controller->selectedDisplay() &&
            !controller->preferences()->flag("pauseRouting")) {
            ASSERT_TRUE(waitFor([&] { return controller->nativeWindows().watch->active(); })) << row.name;
        }
        const json reply = ask(line("status"));
        // A keyed read of a const null value throws, so a missing reply has to stop the test here.
        ASSERT_TRUE(reply.is_object()) << row.name;
        for (const auto& [key, value] : row.expected.items())
            EXPECT_EQ(reply[key], value) << row.name << ": " << key;
        // The row lists only some keys; this compares the whole reply, so a difference in any
        // other key shows too.
        EXPECT_EQ(reply, call(*controller, status())) << row.name << ": the dispatcher's own reply";
    }
}

// Each ask() opens a new connection, so the preview must be found again by agent and session, not
// by the connection that made it.
TEST_F(ControllerStatusTest, AStatusAfterAReplySeesWhatTheReplyDid) {
    auto controller = launch();
    controller->select(externalId);
    EXPECT_EQ(ask(line("status"))["ownWindow"], false);

    ASSERT_EQ(ask(line("text"))["ok"], true);
    const json shown = ask(line("status"));
    EXPECT_EQ(shown["ownWindow"], true);
    EXPECT_EQ(shown["activePreviews"], 1);
    EXPECT_EQ(shown["visible"], true);

    ASSERT_EQ(ask(line("close"))["ok"], true);
    EXPECT_EQ(ask(line("status"))["ownWindow"], false);
}

TEST_F(ControllerStatusTest, ADisplayChangeSeenByAStatusClosesThePreviews) {
    auto controller = launch();
    controller->select(externalId);
    ASSERT_EQ(ask(line("text"))["ok"], true);
    // The AI display goes before the change is announced.
    displays.replace({builtin()});
    const json reply = ask(line("status"));
    EXPECT_EQ(reply["activePreviews"], 0);
    EXPECT_EQ(reply["ownWindow"], false);
    // The name goes empty because the chosen display is no longer connected.
    EXPECT_EQ(reply["display"], "");
    EXPECT_EQ(controller->previews().count(), 0u) << "closed by the status that counted them as gone";
}

TEST_F(ControllerStatusTest, ABrowserInstalledOrRemovedShowsInTheNextStatus) {
    auto controller = launch();
    controller->select(externalId);
    ASSERT_TRUE(waitFor([&] { return controller->nativeWindows().watch->active(); }));
    EXPECT_EQ(ask(line("status"))["browserReady"], false);

    // Each change, then asked first over the socket or first of the dispatcher: whichever asks first must
    // see it.
    const auto folder = home / "cache/ms-playwright/chromium-1200/chrome-linux64";
    struct Step {
        const char* name;
        std::function<void()> change;
        bool socketFirst;
        bool ready;
    };
    // Each step starts from the disk as the step before left it, so the order matters: "removed"
    // deletes the whole tree, and "installed again" has to build it anew.
    const Step steps[] = {
        {"installed, not executable",
         [&] {
             std::filesystem::create_directories(folder);
             test::writeText(folder / "chrome", "#!/bin/sh\n");
         },
         true, false},
        {"made executable",
         [&] { std::filesystem::permissions(folder / "chrome", std::filesystem::perms::owner_all); }, true,
         true},
        {"removed", [&] { std::filesystem::remove_all(home / "cache/ms-playwright"); }, false, false},
        {"installed again",
         [&] {
             // All three changes happen before anyone asks, so the answer must go from false to
             // true in one look.
             std::filesystem::create_directories(folder);
             test::writeText(folder / "chrome", "#!/bin/sh\n");
             std::filesystem::permissions(folder / "chrome", std::filesystem::perms::owner_all);
         },
         false, true},
        {"no longer executable",
         [&] { std::filesystem::permissions(folder / "chrome", std::filesystem::perms::owner_read); }, true,
         false},
        {"executable again",
         [&] { std::filesystem::permissions(folder / "chrome", std::filesystem::perms::owner_all); }, false,
         true},
        {"the cache writable by all", [&] { ::chmod((home / "cache/ms-playwright").c_str(), 0777); }, true,
         false},
        {"the cache private again", [&] { ::chmod((home / "cache/ms-playwright").c_str(), 0700); }, false,
         true},
        {"the cache a link to where it was",
         [&] {
             // The same executable can still be reached through the link, and still the browser
             // must not count as ready. The rename comes first to free the name for the link.
             std::filesystem::rename(home / "cache/ms-playwright", home / "cache/moved");
             std::filesystem::create_directory_symlink(home / "cache/moved", home / "cache/ms-playwright");
         },
         true, false},
        {"the cache back in place",
         [&] {
             // remove() deletes the link itself, not the folder behind it. It has to go first,
             // since a directory cannot be renamed onto a link.
             std::filesystem::remove(home / "cache/ms-playwright");
             std::filesystem::rename(home / "cache/moved", home / "cache/ms-playwright");
         },
         false, true},
    };
    for (const Step& step : steps) {
        step.change();
        // The second question goes by the other route, so an answer kept from before the change
        // fails whichever route kept it.
        if (step.socketFirst) {
            EXPECT_EQ(ask(line("status"))["browserReady"], step.ready) << step.name;
            EXPECT_EQ(call(*controller, status())["browserReady"], step.ready) << step.name;
        } else {
            EXPECT_EQ(call(*controller, status())["browserReady"], step.ready) << step.name;
            EXPECT_EQ(ask(line("status"))["browserReady"], step.ready) << step.name;
        }
    }
}

} // namespace
