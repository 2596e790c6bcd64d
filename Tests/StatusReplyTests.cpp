// The status reply: merging the native half in, and every state of a snapshot the reply is made from.
#include "Bridge/StatusReply.h"

#include <gtest/gtest.h>

using namespace lumaro;
using nlohmann::json;

// Pins down the JSON that answers a status request. merge() joins a preview half with a native
// half, while text() and of() build the whole reply from a snapshot and are told by their last
// argument whether the requester's own browser runs. direct() answers from a snapshot too, but
// gives no value where the main thread has to reply. Its form with a StatusMemo must give the same
// answers as the form without. Most snapshots start from ready() and are then changed field by
// field.
TEST(StatusReply, NativeKeysWinAndWatchEnabledIsSet) {
    const json preview = {{"ok", true}, {"ready", true}, {"agent", "codex"}, {"mode", "live"}};
    // "ready" is in both halves: the native false replaces the preview's true. The third argument
    // becomes "watchEnabled".
    const json merged = StatusReply::merge(preview, json{{"ready", false}, {"routed", 3}}, false);
    EXPECT_EQ(merged, (json{{"ok", true},
                            {"ready", false},
                            {"agent", "codex"},
                            {"mode", "live"},
                            {"routed", 3},
                            {"watchEnabled", false}}));
    // An empty native half still gets the key added.
    EXPECT_EQ(StatusReply::merge(preview, json::object(), true)["watchEnabled"], true);
}

TEST(StatusReply, ReplyThatIsNotAnObjectComesBackUnchanged) {
    // Null, an array and a string have no keys to merge into, so neither "x" nor "watchEnabled"
    // may appear.
    for (const json& preview : {json(), json::array({1, 2}), json("text")})
        EXPECT_EQ(StatusReply::merge(preview, json{{"x", 1}}, true), preview);
}

namespace {

// The session that status() asks with; theirs belongs to somebody else.
const Uuid mine = *Uuid::parse("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
const Uuid theirs = *Uuid::parse("6F9619FF-8B86-D011-B42D-00C04FC964FF");
// The two displays lie side by side: this one covers x 0 to 1511 and elsewhere begins at 1512.
const Monitor display{"37D8832A-2D66-02CA-B9F7-8F30A301B230", {0, 0, 1512, 949}, false};
const Monitor elsewhere{"6F9619FF-8B86-D011-B42D-00C04FC964FF", {1512, 0, 1920, 1080}, false};
constexpr std::int32_t peer = 4242;

AgentRequest status(AgentRequest::Agent agent = AgentRequest::Agent::codex) {
    AgentRequest r;
    r.agent = agent;
    r.session = mine;
    r.operation = AgentRequest::Operation::status;
    return r;
}

/// An AI display, routing on, the watcher active and both file-system facts present.
StatusSnapshot ready() {
    StatusSnapshot s;
    s.monitor = display;
    s.label = "MacBook";
    s.watchEnabled = true;
    s.native.access = WindowAccess::all;
    s.native.deviceHubAccess = s.native.simulatorAccess = s.native.chromeForTestingAccess = true;
    s.native.watchActive = true;
    s.native.routed = 2;
    // Comes back in chromiumArgs as position 12,45 and size 1488,925.
    s.native.frame = NativeFrame::make({12, 45, 1488, 925});
    s.native.hubGate = true;
    s.native.browsers = true;
    // The installation checks are functions, not stored values, so a test can count the calls or
    // change the answer after the snapshot is made.
    s.native.hubAvailable = [] { return true; };
    s.native.browserInstalled = [] { return true; };
    return s;
}

// The default frame spans x 30 to 730 and lies inside display. Two previews with it coincide,
// while one placed at x 800 stays clear of it.
StatusSnapshot::Preview shown(const Uuid& session, AgentRequest::Agent agent,
                              Rect frame = {30, 30, 700, 600}) {
    return {session, agent, frame, true, true};
}

// One state of the table: change is applied to a fresh ready() snapshot, and expected is a patch
// on the common base reply, in which null removes a key.
struct Row {
    const char* name;
    std::function<void(StatusSnapshot&)> change;
    AgentRequest::Agent asking;
    json expected; // the keys that differ from the ready state's reply
};

} // namespace

TEST(StatusReply, EveryStateGivesItsKeys) {
    using Agent = AgentRequest::Agent;
    // The whole reply for an unchanged ready(). "onTarget", "nonActivating", "visible" and
    // "overlap" are missing because they appear only when the requester has a window, and "reason"
    // only on a refusal.
    const json base = {
        {"ok", true},
        {"agent", "codex"},
        {"display", "MacBook"},
        {"ready", true},
        {"ownWindow", false},
        {"activePreviews", 0},
        {"mode", "live"},
        {"expiresAfterSeconds", 900},
        {"accessibility", true},
        {"watchActive", true},
        {"windowAccess", "all"},
        {"appAccess", {{"deviceHub", true}, {"simulator", true}, {"chromeForTesting", true}}},
        {"routed", 2},
        {"nativeBusy", false},
        {"nativeReady", true},
        {"watchKinds", {"testBrowser", "deviceHub", "simulator", "android"}},
        {"chromiumArgs", {"--window-position=12,45", "--window-size=1488,925"}},
        {"deviceHubReady", true},
        {"browserMode", "staged"},
        {"browserReady", true},
        {"ownPlaywright", false},
        {"watchEnabled", true},
    };
    const Row rows[] = {
        {"ready", [](StatusSnapshot&) {}, Agent::codex, json::object()},
        {"no AI display",
         [](StatusSnapshot& s) {
             s.monitor.reset();
             // A missing label gives an empty "display", not a missing key.
             s.label.reset();
             s.native.frame.reset();
             s.native.hubGate = false;
         },
         Agent::codex,
         {{"display", ""},
          {"ready", false},
          {"nativeReady", false},
          {"chromiumArgs", nullptr},
          {"deviceHubReady", false},
          {"browserReady", false}}},
        {"a placement test running",
         [](StatusSnapshot& s) {
             // The label stays set, so "display" still says "MacBook" while the readiness keys
             // turn false.
             s.busy = true;
             s.native.frame.reset();
             s.native.hubGate = false;
         },
         Agent::codex,
         {{"ready", false},
          {"nativeReady", false},
          {"chromiumArgs", nullptr},
          {"deviceHubReady", false},
          {"browserReady", false}}},
        {"own window",
         [](StatusSnapshot& s) {
             // The previews count only while laidOut is the current monitor. Here they span x 800
             // to 1500 and 30 to 730, so both fit and do not overlap. "ready" stays true with two
             // previews because one of them is the requester's.
             s.laidOut = display;
             s.previews = {shown(theirs, Agent::claude, {800, 30, 700, 600}), shown(mine, Agent::codex)};
         },
         Agent::codex,
         {{"ownWindow", true},
          {"activePreviews", 2},
          {"onTarget", true},
          {"nonActivating", true},
          {"visible", true},
          {"overlap", false}}},
        {"own window off its display and overlapped",
         [](StatusSnapshot& s) {
             // This window spans x 1400 to 2100 and leaves the display at 1512; the other starts
             // at 1450 and so overlaps it.
             s.laidOut = display;
             s.previews = {shown(mine, Agent::codex, {1400, 30, 700, 600}),
                           shown(theirs, Agent::claude, {1450, 30, 700, 600})};
         },
         Agent::codex,
         {{"ownWindow", true},
          {"activePreviews", 2},
          {"onTarget", false},
          {"nonActivating", true},
          {"visible", true},
          {"overlap", true}}},
        {"the session is another agent's",
         [](StatusSnapshot& s) {
             // The session matches but the agent does not. Only "ok", "reason" and the count
             // differ from the base; "ownWindow" stays false.
             s.laidOut = display;
             s.previews = {shown(mine, Agent::claude)};
         },
         Agent::codex,
         {{"ok", false}, {"reason", "Wrong owner."}, {"activePreviews", 1}}},
        {"both slots taken",
         [](StatusSnapshot& s) {
             // Two previews as in the own window state, but neither has the requester's session,
             // so there is no room for a new one.
             s.laidOut = display;
             s.previews = {shown(theirs, Agent::claude),
                           shown(*Uuid::parse(std::string(36, '1')), Agent::codex)};
         },
         Agent::codex,
         {{"ready", false}, {"activePreviews", 2}}},
        {"previews on a display that is no longer the AI display count as closed",
         [](StatusSnapshot& s) {
             // If these previews counted, the first would give "Wrong owner.". The reply has to
             // equal the base instead, with "activePreviews" at 0.
             s.laidOut = elsewhere;
             s.previews = {shown(mine, Agent::claude), shown(theirs, Agent::claude)};
         },
         Agent::codex, json::object()},
        {"a native operation running",
         [](StatusSnapshot& s) {
             // The frame is still set, yet chromiumArgs must go: a busy native side is reason
             // enough to withhold it. "ready" is not affected.
             s.native.busy = true;
             s.native.hubGate = false;
         },
         Agent::codex,
         {{"nativeBusy", true},
          {"nativeReady", false},
          {"chromiumArgs", nullptr},
          {"deviceHubReady", false},
          {"browserReady", false}}},
        {"neither the device hub nor Chrome for Testing installed",
         [](StatusSnapshot& s) {
             // The gate stays open, so both keys turn false through these answers alone, and
             // "nativeReady" stays true.
             s.native.hubAvailable = [] { return false; };
             s.native.browserInstalled = [] { return false; };
         },
         Agent::codex,
         {{"deviceHubReady", false}, {"browserReady", false}}},
        {"check mode",
         [](StatusSnapshot& s) {
             s.check = true;
             s.native.access = WindowAccess::none;
             s.native.deviceHubAccess = s.native.simulatorAccess = s.native.chromeForTestingAccess = false;
             s.native.watchActive = false;
             s.native.hubGate = false;
             // "browserReady" is not among the differences below: in check mode it stays true
             // although no browser is installed.
             s.native.browserInstalled = [] { return false; };
         },
         Agent::codex,
         {{"mode", "offscreen"},
          {"accessibility", false},
          {"watchActive", false},
          {"windowAccess", "none"},
          {"appAccess", {{"deviceHub", false}, {"simulator", false}, {"chromeForTesting", false}}},
          {"deviceHubReady", false}}},
        {"routing paused",
         [](StatusSnapshot& s) { s.watchEnabled = false; },
         Agent::codex,
         {{"watchEnabled", false}}},
        {"another peer's staged browser",
         [](StatusSnapshot& s) {
             // Same agent and session, different peer. The lease by itself changes no key;
             // "ownPlaywright" follows the last argument of text(), which is false here.
             s.native.leases = {BrowserOwner{AgentRequest::Agent::codex, mine, peer + 1}};
         },
         Agent::codex, json::object()},
        {"asked by the other agent", [](StatusSnapshot&) {}, Agent::claude, {{"agent", "claude-code"}}},
    };
    for (const Row& row : rows) {
        StatusSnapshot snapshot = ready();
        row.change(snapshot);
        json expected = base;
        // JSON merge patch: a null value deletes the key from the copy of base, nested objects are
        // merged, and an empty object changes nothing.
        expected.merge_patch(row.expected);
        const std::string text = StatusReply::text(snapshot, status(row.asking), false);
        const json reply = json::parse(text);
        EXPECT_EQ(reply, expected) << row.name;
        // Parsing alone would accept any key order or spacing. This comparison also demands sorted
        // keys and no spaces.
        EXPECT_EQ(text, reply.dump()) << row.name << ": written as the JSON library writes it";
    }
}

TEST(StatusReply, OutsideTextIsEscaped) {
    StatusSnapshot snapshot = ready();
    // A quote, a backslash and a tab need escapes, while the umlaut is written as plain UTF-8.
    snapshot.label = "DELL \"U2720Q\" \\ Büro\t";
    const std::string text = *StatusReply::direct(snapshot, status(), peer);
    EXPECT_EQ(json::parse(text)["display"], *snapshot.label);
    EXPECT_EQ(text, json::parse(text).dump());
}

TEST(StatusReply, TheRequestersOwnStagedBrowserIsLeftToTheMainThread) {
    StatusSnapshot snapshot = ready();
    // Agent, session and peer all match the request, so the snapshot cannot answer it. Below,
    // asking as the other agent is enough to get a reply again.
    snapshot.native.leases = {BrowserOwner{AgentRequest::Agent::codex, mine, peer}};
    EXPECT_FALSE(StatusReply::direct(snapshot, status(), peer)) << "only the main thread sees it run";
    EXPECT_TRUE(StatusReply::direct(snapshot, status(AgentRequest::Agent::claude), peer)) << "another owner";
    EXPECT_EQ(StatusReply::of(snapshot, status(), true)["ownPlaywright"], true) << "as the main thread tells";

    // Same session and agent, and a snapshot without leases, so only the operation can be the
    // reason for no answer.
    AgentRequest text = status();
    text.operation = AgentRequest::Operation::text;
    EXPECT_FALSE(StatusReply::direct(ready(), text, peer)) << "only status is answered from a snapshot";
}

TEST(StatusReply, AnInstalledDeviceHubIsLeftToTheMainThread) {
    StatusSnapshot snapshot = ready();
    int asked = 0;
    // The comma expression counts the call and then returns true.
    snapshot.native.hubAvailable = [&] { return ++asked, true; };
    snapshot.native.hubInstalled = [] { return true; };
    EXPECT_FALSE(StatusReply::direct(snapshot, status(), peer)) << "whether it runs takes the window server";
    EXPECT_EQ(StatusReply::of(snapshot, status(), false)["deviceHubReady"], true)
        << "as the main thread tells";
    // of() above was free to ask, so the count starts again here and covers only the direct()
    // calls that follow.
    asked = 0;

    // With the gate closed the answer is false in any case, so an installed hub no longer forces
    // the question to the main thread.
    snapshot.native.hubGate = false;
    auto text = StatusReply::direct(snapshot, status(), peer);
    ASSERT_TRUE(text) << "not ready, whatever runs";
    EXPECT_EQ(json::parse(*text)["deviceHubReady"], false);

    // With the gate open again, a hub that is not installed settles the answer without asking
    // whether it is available.
    snapshot.native.hubGate = true;
    snapshot.native.hubInstalled = [] { return false; };
    text = StatusReply::direct(snapshot, status(), peer);
    ASSERT_TRUE(text) << "nothing installed";
    EXPECT_EQ(json::parse(*text)["deviceHubReady"], false);
    EXPECT_EQ(asked, 0) << "the bridge's thread never asks the window server";
}

TEST(StatusReply, TheFileSystemIsReadOnlyWhereTheReplyDependsOnIt) {
    StatusSnapshot snapshot = ready();
    int hub = 0, browser = 0;
    snapshot.native.hubAvailable = [&] { return ++hub, true; };
    snapshot.native.browserInstalled = [&] { return ++browser, true; };
    StatusReply::of(snapshot, status(), false);
    EXPECT_EQ(hub, 1);
    EXPECT_EQ(browser, 1);
    // A closed gate already settles "deviceHubReady" and a busy native side "browserReady", so
    // both counters must stay at 1.
    snapshot.native.hubGate = false;
    snapshot.native.busy = true;
    StatusReply::of(snapshot, status(), false);
    EXPECT_EQ(hub, 1);
    EXPECT_EQ(browser, 1);
}

TEST(StatusReply, AKeptReplyIsGivenOnlyWhileEverythingItSaysStillHolds) {
    using Agent = AgentRequest::Agent;
    // The snapshots capture these two by reference, so a step can change what is installed without
    // making a new snapshot.
    bool browserThere = true, hubThere = false;
    auto make = [&](const char* label, std::vector<BrowserOwner> leases = {}) {
        StatusSnapshot s = ready();
        s.label = label;
        s.native.browserInstalled = [&] { return browserThere; };
        s.native.hubInstalled = [&] { return hubThere; };
        s.native.hubAvailable = [] { return false; };
        s.native.leases = std::move(leases);
        return std::make_shared<const StatusSnapshot>(std::move(s));
    };
    // Builds the raw request line as a peer would send it, always with the session mine.
    auto line = [](Agent agent, const char* operation = "status") {
        return R"({"agent":")" + std::string(AgentRequest::rawValue(agent)) + R"(","session":")" +
               mine.text() + R"(","operation":")" + operation + R"("})";
    };
    const auto first = make("MacBook");
    const auto second = make("DELL U2720Q");
    // Has the same label as first, so the lease is what sets the two apart.
    const auto leased = make("MacBook", {BrowserOwner{Agent::codex, mine, peer}});
    struct Step {
        const char* name;
        std::shared_ptr<const StatusSnapshot> snapshot;
        std::string line;
        // The member hides the constant of the same name, hence the leading colons.
        std::int32_t peer = ::peer;
        std::function<void()> change = [] {};
    };
    // The order matters: every step meets the memo and the installation state that earlier steps
    // left behind. Repeated questions alternate with ones that differ in peer, agent, snapshot or
    // installed programs, where an old reply could wrongly be reused.
    const std::vector<Step> steps = {
        {"first answer", first, line(Agent::codex)},
        {"the same again", first, line(Agent::codex)},
        {"another peer, no lease", first, line(Agent::codex), 7},
        {"another agent", first, line(Agent::claude)},
        {"a new snapshot", second, line(Agent::claude)},
        {"the browser removed", second, line(Agent::claude), peer, [&] { browserThere = false; }},
        {"the browser back", second, line(Agent::claude), peer, [&] { browserThere = true; }},
        {"the hub installed", second, line(Agent::claude), peer, [&] { hubThere = true; }},
        {"the hub removed", second, line(Agent::claude), peer, [&] { hubThere = false; }},
        {"a lease, asked by another peer", leased, line(Agent::codex), 7},
        {"a lease, asked by its holder", leased, line(Agent::codex)},
        {"not a status", second, line(Agent::claude, "close")},
        {"not a request", second, "{\"operation\":\"status\"}"},
        {"a status after those", second, line(Agent::claude)},
    };
    // One memo for all the steps; a new one each time would have no earlier reply to give.
    StatusMemo memo;
    for (const Step& step : steps) {
        // Runs before both answers are made, so they see the same installation state.
        step.change();
        const AgentLine read(step.line);
        // Parsed from a second AgentLine, so that request() has not yet been called on the one
        // handed to the memo.
        const auto request = AgentLine(step.line).request();
        // The answer without a memo is the yardstick. A line that is no valid request expects no
        // value.
        const auto expected =
            request ? StatusReply::direct(*step.snapshot, *request, step.peer) : std::nullopt;
        EXPECT_EQ(StatusReply::direct(step.snapshot, read, step.peer, memo), expected) << step.name;
    }
    // In the loop, peer 7 sent this same line about this same snapshot, so only the peer tells the
    // two questions apart.
    EXPECT_FALSE(StatusReply::direct(leased, AgentLine(line(Agent::codex)), peer, memo))
        << "the holder of a lease is never given another peer's reply";
}
