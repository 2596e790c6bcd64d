// The status reply: the preview reply's keys, the native half added, and every state it is made from.
#include "Bridge/StatusReply.h"
#include "PreviewReply.h"

#include <gtest/gtest.h>

#include <functional>

using namespace lumaro;
using nlohmann::json;

// Checks how StatusReply::add lays the native facts over a preview reply. The first two tests call
// it on hand-made JSON; the table test goes through State::reply, which builds the preview reply
// first and then adds to it. Each table row starts from the ready state, changes a few inputs and
// lists only the keys that should differ. Whole objects are compared, so a key too many or too few
// also fails.
TEST(StatusReply, NativeKeysReplaceThoseOfThePreviewReply) {
    // `routed` and `nativeReady` are given values that the native half must overwrite; the other
    // three keys must come through untouched.
    json reply = {{"ok", true}, {"ready", true}, {"routed", 7}, {"nativeReady", true}, {"mode", "live"}};
    StatusReply::Native facts;
    facts.routed = 3;
    StatusReply::add(reply, facts, false);
    EXPECT_EQ(reply["ok"], true);
    EXPECT_EQ(reply["ready"], true);
    EXPECT_EQ(reply["mode"], "live");
    EXPECT_EQ(reply["routed"], 3);
    EXPECT_EQ(reply["nativeReady"], false);
    EXPECT_EQ(reply["watchEnabled"], false);
}

TEST(StatusReply, ReplyThatIsNotAnObjectIsLeftAsItIs) {
    // Null is the case to watch: nlohmann::json turns a null value into an object on the first
    // write by key, while an array or a string would throw.
    for (const json& preview : {json(), json::array({1, 2}), json("text")}) {
        json reply = preview;
        StatusReply::add(reply, StatusReply::Native{}, true);
        EXPECT_EQ(reply, preview);
    }
}

namespace {

// The session that State::reply asks for; a preview counts as the requester's own only if session
// and agent both match.
const Uuid mine = *Uuid::parse("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
const Uuid theirs = *Uuid::parse("6F9619FF-8B86-D011-B42D-00C04FC964FF");
const Monitor display{"37D8832A-2D66-02CA-B9F7-8F30A301B230", {0, 0, 1512, 949}, false};

/// Everything a status reply is made of.
struct State {
    std::optional<std::string> reason;
    std::optional<Monitor> monitor = display;
    std::optional<std::string> label = "MacBook";
    bool busy = false;
    bool check = false;
    std::vector<PreviewReply::Shown> shown;
    StatusReply::Native native;
    bool watchEnabled = true;
    AgentRequest::Agent asking = AgentRequest::Agent::codex;

    // The order matters: add replaces keys that are already there and leaves anything but an
    // object alone, so the preview reply has to be complete first.
    json reply() const {
        AgentRequest request;
        request.agent = asking;
        request.session = mine;
        request.operation = AgentRequest::Operation::status;
        json reply = PreviewReply::make(reason, request, label, monitor, busy, check, shown);
        StatusReply::add(reply, native, watchEnabled);
        return reply;
    }
};

/// An AI display, routing on, the watcher active, the device hub startable and a browser installed.
State ready() {
    State s;
    s.native.access = WindowAccess::all;
    s.native.deviceHubAccess = s.native.simulatorAccess = s.native.chromeForTestingAccess = true;
    s.native.watchActive = true;
    s.native.routed = 2;
    // Position and size reappear in chromiumArgs as --window-position=12,45 and
    // --window-size=1488,925.
    s.native.frame = NativeFrame::make({12, 45, 1488, 925});
    s.native.hubReady = true;
    s.native.browserUsable = true;
    return s;
}

// The default frame runs from 30 to 730 across and from 30 to 630 down, inside the 1512 by 949
// display, so it counts as on target.
PreviewReply::Shown shown(const Uuid& session, AgentRequest::Agent agent, Rect frame = {30, 30, 700, 600}) {
    return {session, agent, frame, true, true};
}

struct Row {
    const char* name;
    // Works on a fresh ready state each time, so no row sees another row's changes.
    std::function<void(State&)> change;
    json expected; // the keys that differ from the ready state's reply
};

} // namespace

TEST(StatusReply, EveryStateGivesItsKeys) {
    using Agent = AgentRequest::Agent;
    // The full reply for ready(). A change to that state, or a new key in the reply, has to be
    // made here too.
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
        {"ready", [](State&) {}, json::object()},
        {"no AI display",
         [](State& s) {
             // State derives nothing from the missing monitor, so the frame and hubReady are
             // cleared by hand. browserUsable stays true, yet browserReady turns false along with
             // nativeReady.
             s.monitor.reset();
             s.label.reset();
             s.native.frame.reset();
             s.native.hubReady = false;
         },
         {{"display", ""},
          {"ready", false},
          {"nativeReady", false},
          {"chromiumArgs", nullptr},
          {"deviceHubReady", false},
          {"browserReady", false}}},
        {"a placement test running",
         [](State& s) {
             // This is the preview side's `busy`, not native.busy, so nativeBusy stays false.
             s.busy = true;
             s.native.frame.reset();
             s.native.hubReady = false;
         },
         {{"ready", false},
          {"nativeReady", false},
          {"chromiumArgs", nullptr},
          {"deviceHubReady", false},
          {"browserReady", false}}},
        {"own window",
         [](State& s) {
             // The other session's preview comes first, so the own one must be found by its owner,
             // not its place in the list. They span 800 to 1500 and 30 to 730 across, so they do
             // not overlap.
             s.shown = {shown(theirs, Agent::claude, {800, 30, 700, 600}), shown(mine, Agent::codex)};
         },
         {{"ownWindow", true},
          {"activePreviews", 2},
          {"onTarget", true},
          {"nonActivating", true},
          {"visible", true},
          {"overlap", false}}},
        {"own window off its display and overlapped",
         [](State& s) {
             // The own window reaches 1400 + 700 = 2100, past the display's 1512, and the other
             // one starts at 1450, inside it.
             s.shown = {shown(mine, Agent::codex, {1400, 30, 700, 600}),
                        shown(theirs, Agent::claude, {1450, 30, 700, 600})};
         },
         {{"ownWindow", true},
          {"activePreviews", 2},
          {"onTarget", false},
          {"nonActivating", true},
          {"visible", true},
          {"overlap", true}}},
        {"the session is another agent's",
         [](State& s) {
             // The session matches but the agent is claude while codex asks, so ownWindow stays
             // false although one preview is counted.
             s.reason = PreviewReply::wrongOwner;
             s.shown = {shown(mine, Agent::claude)};
         },
         {{"ok", false}, {"reason", "Wrong owner."}, {"activePreviews", 1}}},
        {"both slots taken",
         [](State& s) {
             // Neither preview is the requester's own, so `ready` turns false; the own-window rows
             // also have two previews but stay ready.
             s.shown = {shown(theirs, Agent::claude),
                        shown(*Uuid::parse(std::string(36, '1')), Agent::codex)};
         },
         {{"ready", false}, {"activePreviews", 2}}},
        {"a native operation running",
         [](State& s) {
             // The frame is still set here, so it is the running operation alone that takes
             // chromiumArgs out of the reply.
             s.native.busy = true;
             s.native.hubReady = false;
         },
         {{"nativeBusy", true},
          {"nativeReady", false},
          {"chromiumArgs", nullptr},
          {"deviceHubReady", false},
          {"browserReady", false}}},
        {"neither the device hub nor a browser installed",
         [](State& s) {
             // nativeReady and chromiumArgs stay as they were: a missing browser affects only
             // browserReady.
             s.native.hubReady = false;
             s.native.browserUsable = false;
         },
         {{"deviceHubReady", false}, {"browserReady", false}}},
        {"check mode",
         [](State& s) {
             // The frame and browserUsable are left alone, so nativeReady, chromiumArgs and
             // browserReady keep their values even with all access denied.
             s.check = true;
             s.native.access = WindowAccess::none;
             s.native.deviceHubAccess = s.native.simulatorAccess = s.native.chromeForTestingAccess = false;
             s.native.watchActive = false;
             s.native.hubReady = false;
         },
         {{"mode", "offscreen"},
          {"accessibility", false},
          {"watchActive", false},
          {"windowAccess", "none"},
          {"appAccess", {{"deviceHub", false}, {"simulator", false}, {"chromeForTesting", false}}},
          {"deviceHubReady", false}}},
        {"routing paused", [](State& s) { s.watchEnabled = false; }, {{"watchEnabled", false}}},
        {"the requester's own staged browser runs",
         [](State& s) { s.native.ownPlaywright = true; },
         {{"ownPlaywright", true}}},
        {"asked by the other agent", [](State& s) { s.asking = Agent::claude; }, {{"agent", "claude-code"}}},
        {"a display name with quotes, a backslash and more than ASCII",
         [](State& s) { s.label = "DELL \"U2720Q\" \\ Büro\t"; },
         {{"display", "DELL \"U2720Q\" \\ Büro\t"}}},
    };
    for (const Row& row : rows) {
        State state = ready();
        row.change(state);
        json expected = base;
        // A merge patch removes a key whose patch value is null, which is how rows say that
        // chromiumArgs must be absent. Nested objects such as appAccess are merged key by key,
        // while arrays are replaced whole.
        expected.merge_patch(row.expected);
        const json reply = state.reply();
        EXPECT_EQ(reply, expected) << row.name;
        // Writes the reply as text and reads it back, which tests the escaping of the quotes,
        // backslash, tab and umlaut in the last row.
        EXPECT_EQ(json::parse(reply.dump()), expected) << row.name << ": written as it reads";
    }
}
