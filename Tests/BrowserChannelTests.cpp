// The DevTools channel against a WebSocket server of the test: the exact frames and every verdict.
#include "Browser/BrowserChannel.h"
#include "Fakes/FakeDevTools.h"

#include <QCoreApplication>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <chrono>

namespace lumaro {
namespace {

using json = nlohmann::json;
using test::FakeDevTools;
using Verdict = BrowserChannel::Verdict;

// The result of make() is dereferenced unchecked, so the numbers must form a frame it accepts.
// Tests call this again to get the expected value, which works because two calls give equal
// contents.
BrowserStart sampleStart() {
    return {*NativeFrame::make({1930, 20, 800, 600}), "/tmp/profile", "http://127.0.0.1:8000/"};
}

TEST(BrowserChannel, VerifyAndCreateSendExactlyTheseFramesWithIdsInOrder) {
    FakeDevTools browser;
    json created;
    // Keeps the parameters as the fake browser understood them, to compare with the start's window
    // description at the end.
    browser.onCreate = [&](const json& params) { created = params; };
    BrowserChannel channel(browser.endpoint());

    // verify() returns an error or nothing, so false means success here. The pid 4242 is the one
    // the fake browser reports unless a test changes it.
    EXPECT_FALSE(QCoro::waitFor(channel.verify(4242)));
    const auto target = QCoro::waitFor(channel.create(sampleStart()));
    ASSERT_TRUE(std::holds_alternative<std::string>(target));
    EXPECT_EQ(std::get<std::string>(target), "TARGET-1");
    channel.close();

    // verify() accounts for two frames and create() for one; close() must not add a request.
    ASSERT_EQ(browser.frames.size(), 3u);
    // The comparison is on raw text, so key order and the absence of spaces count too. The ids
    // start at 1 and run on across calls of the same channel.
    EXPECT_EQ(browser.frames[0], R"({"id":1,"method":"SystemInfo.getProcessInfo","params":{}})");
    EXPECT_EQ(browser.frames[1], R"({"id":2,"method":"Target.getTargets","params":{}})");
    EXPECT_EQ(browser.frames[2],
              R"({"id":3,"method":"Target.createTarget","params":)" + sampleStart().window().dump() + "}");
    EXPECT_EQ(created, sampleStart().window());
}

TEST(BrowserChannel, EventsAndResponsesToOtherIdsAreSkipped) {
    FakeDevTools browser;
    // Before each real answer the fake sends an event, an empty object and three near misses for
    // the id. For the first request, with id 1, the text "1" and the number 1.0 look like a match
    // but must not be taken as one.
    browser.answer = [&](QWebSocket& socket, const json& request) {
        FakeDevTools::send(socket, {{"method", "Target.targetCreated"}, {"params", {{"targetInfo", {}}}}});
        FakeDevTools::send(socket, json::object());
        FakeDevTools::send(socket, {{"id", "1"}, {"result", json::object()}});
        // This and the next message carry an error, so a channel that took either for its answer
        // would make verify() fail.
        FakeDevTools::send(socket, {{"id", 1.0}, {"error", json::object()}});
        FakeDevTools::send(socket, {{"id", request["id"].get<int>() + 7}, {"error", json::object()}});
        browser.answerAsBrowser(socket, request);
    };
    BrowserChannel channel(browser.endpoint());
    EXPECT_FALSE(QCoro::waitFor(channel.verify(4242)));
}

struct ListCase {
    const char* name;
    /// The request whose answer the row replaces, and the field of its result that carries the list.
    const char* method;
    const char* field;
    // Null leaves the field out of the result altogether, which is a different case from an empty
    // list.
    json list;
    bool passes;
    // Compared just in rows that fail; in passing rows the value has no effect.
    Verdict verdict;
    /// A failed process check sends nothing more.
    std::size_t frames;
};

// Each row spoils one of the two answers and leaves the other as the fake browser gives it. The
// frame count shows where verify() stopped: 1 after a refused process list, 2 once the target list
// was asked for.
TEST(BrowserChannel, VerifyAcceptsOnlyItsOwnBrowserProcessWithoutAnyPage) {
    constexpr const char* process = "SystemInfo.getProcessInfo";
    constexpr const char* targets = "Target.getTargets";
    constexpr Verdict fileVerdict = Verdict::noPermissionsToReadFile;
    constexpr Verdict serverVerdict = Verdict::badServerResponse;
    const std::vector<ListCase> cases = {
        // Only the first browser entry of the process list counts.
        {"own pid", process, "processInfo",
         json::array({{{"type", "renderer"}, {"id", 1}}, {{"type", "browser"}, {"id", 4242}}}), true,
         fileVerdict, 2},
        {"first browser entry is another process", process, "processInfo",
         json::array({{{"type", "browser"}, {"id", 77}}, {{"type", "browser"}, {"id", 4242}}}), false,
         fileVerdict, 1},
        {"pid as text", process, "processInfo", json::array({{{"type", "browser"}, {"id", "4242"}}}), false,
         fileVerdict, 1},
        {"no browser entry", process, "processInfo", json::array({{{"type", "renderer"}, {"id", 4242}}}),
         false, fileVerdict, 1},
        {"process list not a list", process, "processInfo", json::object(), false, fileVerdict, 1},
        {"process list missing", process, "processInfo", nullptr, false, fileVerdict, 1},
        // A browser that already has a page is refused.
        {"no targets", targets, "targetInfos", json::array(), true, serverVerdict, 2},
        {"no pages", targets, "targetInfos",
         json::array({{{"type", "browser"}}, {{"type", "service_worker"}}, {{"targetId", "x"}}}), true,
         serverVerdict, 2},
        {"one page", targets, "targetInfos", json::array({{{"type", "browser"}}, {{"type", "page"}}}), false,
         serverVerdict, 2},
        {"targets not objects", targets, "targetInfos", json::array({"page"}), false, serverVerdict, 2},
        {"targets not a list", targets, "targetInfos", json::object({{"type", "page"}}), false, serverVerdict,
         2},
        {"targets missing", targets, "targetInfos", nullptr, false, serverVerdict, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new browser and channel for each row keep the frame count and the ids from carrying
        // over.
        FakeDevTools browser;
        browser.answer = [&](QWebSocket& socket, const json& request) {
            if (request["method"] == c.method) {
                json result = json::object();
                if (!c.list.is_null())
                    result[c.field] = c.list;
                FakeDevTools::send(socket, {{"id", request["id"]}, {"result", result}});
            } else {
                browser.answerAsBrowser(socket, request);
            }
        };
        BrowserChannel channel(browser.endpoint());
        const auto error = QCoro::waitFor(channel.verify(4242));
        EXPECT_EQ(!error, c.passes);
        if (error) {
            EXPECT_EQ(error->verdict, c.verdict);
        }
        EXPECT_EQ(browser.frames.size(), c.frames);
    }
}

struct ResponseCase {
    const char* name;
    // Receives the request's id so that a reply can match it and be judged by its contents. The
    // last three rows ignore the id, since their messages already fail as messages.
    std::function<void(QWebSocket&, const json& id)> respond;
    Verdict verdict;
};

// The verdict depends on how far a reply gets: a JSON object with the wrong contents is a bad
// server response, a binary frame or a JSON array cannot be parsed, and text that breaks off in
// the middle counts as a transport error.
TEST(BrowserChannel, MalformedResponsesFailWithTheirVerdict) {
    const std::vector<ResponseCase> cases = {
        {"error instead of result",
         [](QWebSocket& s, const json& id) {
             FakeDevTools::send(s, {{"id", id}, {"error", {{"code", -32000}, {"message", "nope"}}}});
         },
         Verdict::badServerResponse},
        {"result not an object",
         [](QWebSocket& s, const json& id) {
             FakeDevTools::send(s, {{"id", id}, {"result", 5}});
         },
         Verdict::badServerResponse},
        {"empty target id",
         [](QWebSocket& s, const json& id) {
             FakeDevTools::send(s, {{"id", id}, {"result", {{"targetId", ""}}}});
         },
         Verdict::badServerResponse},
        {"target id not text",
         [](QWebSocket& s, const json& id) {
             FakeDevTools::send(s, {{"id", id}, {"result", {{"targetId", 12}}}});
         },
         Verdict::badServerResponse},
        {"data frame", [](QWebSocket& s, const json&) { s.sendBinaryMessage("{}"); },
         Verdict::cannotParseResponse},
        {"array", [](QWebSocket& s, const json&) { s.sendTextMessage("[1,2]"); },
         Verdict::cannotParseResponse},
        {"not JSON", [](QWebSocket& s, const json&) { s.sendTextMessage("{\"id\":"); }, Verdict::transport},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDevTools browser;
        browser.answer = [&](QWebSocket& socket, const json& request) { c.respond(socket, request["id"]); };
        BrowserChannel channel(browser.endpoint());
        const auto target = QCoro::waitFor(channel.create(sampleStart()));
        // Checked first because std::get would throw if create() had returned a target id instead.
        ASSERT_TRUE(std::holds_alternative<BrowserChannel::Error>(target));
        EXPECT_EQ(std::get<BrowserChannel::Error>(target).verdict, c.verdict);
    }
}

TEST(BrowserChannel, ASilentBrowserFailsTheCallAfterTheWatchdogAndEveryLaterCallAtOnce) {
    FakeDevTools browser;
    // Takes the request and sends nothing back, so the connection stays open and the watchdog has
    // to end the call.
    browser.answer = [](QWebSocket&, const json&) {};
    BrowserChannel channel(browser.endpoint());

    const auto begin = std::chrono::steady_clock::now();
    const auto first = QCoro::waitFor(channel.verify(4242));
    const auto waited = std::chrono::steady_clock::now() - begin;
    ASSERT_TRUE(first);
    EXPECT_EQ(first->verdict, Verdict::transport);
    // The lower bound leaves 50 ms for timer inaccuracy and the upper one two seconds for a busy
    // machine.
    EXPECT_GE(waited, BrowserChannel::watchdog - std::chrono::milliseconds(50));
    EXPECT_LT(waited, BrowserChannel::watchdog + std::chrono::seconds(2));

    const auto again = std::chrono::steady_clock::now();
    const auto second = QCoro::waitFor(channel.create(sampleStart()));
    EXPECT_TRUE(std::holds_alternative<BrowserChannel::Error>(second));
    // Well below a second watchdog period would be the sign of a channel that remembers its
    // failure; 500 ms is the limit for that.
    EXPECT_LT(std::chrono::steady_clock::now() - again, std::chrono::milliseconds(500));
    // The one frame is the first request of verify(); create() must fail without sending anything.
    ASSERT_EQ(browser.frames.size(), 1u);
}

TEST(BrowserChannel, AFailedCallUsesUpItsId) {
    FakeDevTools browser;
    // The fake now reports another pid, so the first verify() stops after one frame. The second
    // sends two, which makes three in total.
    browser.pid = 9;
    BrowserChannel channel(browser.endpoint());
    ASSERT_TRUE(QCoro::waitFor(channel.verify(4242)));
    browser.pid = 4242;
    // A wrong pid does not spoil the channel, unlike a silent browser: the next call on it can
    // succeed.
    EXPECT_FALSE(QCoro::waitFor(channel.verify(4242)));
    ASSERT_EQ(browser.frames.size(), 3u);
    // The failed call used id 1, so the next one goes on with 2 and 3. Starting over at 1 could
    // match a late answer to the wrong request.
    EXPECT_EQ(json::parse(browser.frames[1])["id"], 2);
    EXPECT_EQ(json::parse(browser.frames[2])["id"], 3);
}

TEST(BrowserChannel, CloseBrowserAsksOnlyTheExpectedProcessToQuit) {
    for (const bool same : {true, false}) {
        SCOPED_TRACE(same ? "same process" : "another process");
        FakeDevTools browser;
        int closes = 0;
        browser.onClose = [&] { ++closes; };
        BrowserChannel channel(browser.endpoint());
        QCoro::waitFor(channel.closeBrowser(same ? 4242 : 4243));
        channel.close();
        EXPECT_EQ(closes, same ? 1 : 0);
        // With the right pid the process query is followed by the close request, two frames. With
        // the wrong one the query is all that is sent.
        EXPECT_EQ(browser.frames.size(), same ? 2u : 1u);
    }
}

TEST(BrowserChannel, NoListenerIsATransportError) {
    std::string endpoint;
    {
        // Lives just inside this block, so its endpoint is a well-formed address at which nothing
        // listens any more when the channel uses it.
        FakeDevTools gone;
        endpoint = gone.endpoint();
    }
    BrowserChannel channel(endpoint);
    const auto error = QCoro::waitFor(channel.verify(4242));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->verdict, Verdict::transport);
}

TEST(BrowserChannel, CloseSendsGoingAway) {
    FakeDevTools browser;
    BrowserChannel channel(browser.endpoint());
    EXPECT_FALSE(QCoro::waitFor(channel.verify(4242)));
    channel.close();
    QCoreApplication::processEvents();
    // The fake browser runs in the same thread, so it notices the close just while events are
    // processed. The loop ends at the first counted disconnect, or after 100 rounds of up to 20
    // ms.
    for (int i = 0; i < 100 && browser.disconnects == 0; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(browser.disconnects, 1);
}

} // namespace
} // namespace lumaro
