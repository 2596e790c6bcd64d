// The preview registry with fake panels and a fake clock: slots, owners, renewal, expiry, resets and replies.
#include "Fakes/FakeDisplaySource.h"
#include "Fakes/FakePanels.h"
#include "Preview/AgentWindows.h"

#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>

using namespace lumaro;
using lumaro::test::FakeDisplaySource;
using lumaro::test::FakePanelFactory;
using nlohmann::json;
using Op = AgentRequest::Operation;
using Agent = AgentRequest::Agent;

namespace {

// The fixture selects this display, so previews belong here. The second one is present only to
// show that it is never taken instead.
const std::string wide = "0F0F0F0F-1111-2222-3333-444444444444";
const std::string other = "0E0E0E0E-1111-2222-3333-444444444444";

// Both rectangles of the record get the same value, so nothing is cut off the display and the
// expected panel positions follow from its plain size.
ScreenInfo screen(const std::string& uuid, const std::string& name, const Rect& frame) {
    return {name, frame, frame, uuid, false, false};
}

// The number lands in the last byte, so equal numbers from 0 to 255 give equal ids. That is how a
// later request in a test reaches the panel an earlier one opened.
Uuid session(int n) {
    std::array<std::uint8_t, 16> bytes{};
    bytes[15] = static_cast<std::uint8_t>(n);
    return Uuid(bytes);
}

// Fills only the fields an operation uses: status and close carry neither title nor content, and
// safari has no title. The texts contain the session number, so two sessions never send the same
// text.
AgentRequest request(Op operation, int who, Agent agent = Agent::codex) {
    AgentRequest r;
    r.agent = agent;
    r.session = session(who);
    r.operation = operation;
    if (operation == Op::text) {
        r.title = "Title " + std::to_string(who);
        r.content = "Text of " + std::to_string(who);
    } else if (operation == Op::web) {
        r.title = "Page";
        r.content = "http://localhost:3000/";
    } else if (operation == Op::safari) {
        r.content = "http://localhost:3000/";
    }
    return r;
}

class AgentWindowsTest : public testing::Test {
protected:
    AgentWindowsTest()
        : displays({screen(wide, "Wide", {0, 0, 1920, 1080}), screen(other, "Side", {1920, 0, 1920, 1080})}),
          log(std::make_shared<FakePanelFactory::Log>()) {
        auto factory = std::make_unique<FakePanelFactory>(log);
        // The registry takes the factory over on the next line. The plain pointer is taken before
        // that move, so that a test can still set the drift of the next panel.
        panels = factory.get();
        // The clock reads the member at each call, so a test moves time just by assigning to it.
        // No test has to wait for the 900 s lifetime.
        windows = std::make_unique<AgentWindows>(displays, std::move(factory), [this] { return now; });
        windows->onCountChange = [this] { ++countChanges; };
    }

    // The flags come in another order here than in handle, which takes german before check. The
    // selected display is read at each call, so a test may change it between two requests.
    json send(const AgentRequest& r, bool busy = false, bool check = false, bool german = false) {
        return windows->handle(r, selected, busy, german, check);
    }

    // Members are destroyed in reverse order. The registry comes last in this list and so goes
    // first, while the displays, the clock value and the counter its callbacks use still exist.
    FakeDisplaySource displays;
    // Shared with the factory. Entries stay after their panel has closed, in the order of
    // creation, so index 1 is the second panel ever made and not the second one open.
    std::shared_ptr<FakePanelFactory::Log> log;
    FakePanelFactory* panels = nullptr;
    double now = 1000;
    std::optional<std::string> selected = wide;
    int countChanges = 0;
    std::unique_ptr<AgentWindows> windows;
};

} // namespace

TEST_F(AgentWindowsTest, TwoSessionsSideBySideAndAThirdFindsTheDisplayFull) {
    json first = send(request(Op::text, 1));
    EXPECT_EQ(first["ok"], true);
    EXPECT_EQ(first["ownWindow"], true);
    EXPECT_EQ(first["activePreviews"], 1);
    ASSERT_EQ(log->size(), 1u);
    // A lone panel is centred: (1920 - 1140) / 2 = 390 and (1080 - 820) / 2 = 130.
    EXPECT_EQ((*log)[0]->frame, (Rect{390, 130, 1140, 820}));
    EXPECT_TRUE((*log)[0]->shown);

    json second = send(request(Op::text, 2, Agent::claude));
    EXPECT_EQ(second["ok"], true);
    EXPECT_EQ(second["activePreviews"], 2);
    EXPECT_EQ(second["overlap"], false);
    EXPECT_EQ(second["onTarget"], true);
    ASSERT_EQ(log->size(), 2u);
    // The older panel moves left, the newer one takes the right.
    EXPECT_EQ((*log)[0]->frame, (Rect{18, 130, 934, 820}));
    // Two panels share the width with 18 points at each edge and 16 between them: 18 + 934 = 952,
    // 952 + 16 = 968, 968 + 934 = 1902, which leaves 18 of 1920.
    EXPECT_EQ((*log)[1]->frame, (Rect{968, 130, 934, 820}));

    // Two slots are all there is. A third session is refused before a panel is made for it, so the
    // log keeps two entries.
    json third = send(request(Op::text, 3));
    EXPECT_EQ(third["ok"], false);
    EXPECT_EQ(third["reason"], "AI display is full. Wait.");
    EXPECT_EQ(third["ready"], false);
    EXPECT_EQ(third["ownWindow"], false);
    EXPECT_EQ(third["activePreviews"], 2);
    EXPECT_EQ(log->size(), 2u);

    // A full display is closed to newcomers only. A session that already has a slot may renew it
    // and still reads as ready.
    json again = send(request(Op::text, 1));
    EXPECT_EQ(again["ok"], true);
    EXPECT_EQ(again["ready"], true);
    // One change for each of the two panels opened. Neither the refusal nor the renewal alters the
    // number of previews, so neither is told.
    EXPECT_EQ(countChanges, 2);
}

TEST_F(AgentWindowsTest, RenewalKeepsOnePanelReplacesItsContentAndRestartsItsLife) {
    send(request(Op::text, 1));
    now += 500;
    AgentRequest next = request(Op::web, 1);
    // The title holds markup to show that the request reaches the panel unaltered; escaping is not
    // done on the way there.
    next.title = "<b>x</b>";
    json reply = send(next, false, false, true);
    EXPECT_EQ(reply["ok"], true);
    ASSERT_EQ(log->size(), 1u);
    // The same panel has received content twice, and no second one was made for the new page.
    EXPECT_EQ((*log)[0]->contents, 2);
    EXPECT_EQ((*log)[0]->content, next);
    EXPECT_TRUE((*log)[0]->german);

    now += 899; // 1399 s after the first request, 899 after the second
    windows->sweep();
    EXPECT_EQ(windows->count(), 1u);
    // Now exactly 900 s after the renewal at 1500, that is at 2400. Had the first request still
    // counted, the preview would have ended at 1900.
    now += 1;
    windows->sweep();
    EXPECT_EQ(windows->count(), 0u);
    EXPECT_TRUE((*log)[0]->closed);
}

TEST_F(AgentWindowsTest, ExpiryClosesAtExactlyUntilAndStatusDoesNotRenew) {
    send(request(Op::text, 1));
    now += 450;
    // This one starts at 1450 and so lives until 2350, while the first ends at 1900. The two ends
    // lie apart, so each sweep can close one panel.
    send(request(Op::text, 2));
    EXPECT_TRUE(windows->sweeping());
    now = 1000 + 800;
    // A status at 1800 would move the end to 2700 if it renewed. The sweep at 1900 below shows
    // that it does not.
    send(request(Op::status, 1));
    // One millisecond before the end both panels must remain; at the end itself the first is
    // closed. The limit therefore belongs to the expired side.
    now = 1000 + 900 - 0.001;
    windows->sweep();
    EXPECT_EQ(windows->count(), 2u);
    now = 1000 + 900;
    windows->sweep();
    EXPECT_EQ(windows->count(), 1u);
    EXPECT_TRUE((*log)[0]->closed);
    // The remaining panel is laid out alone, centred.
    EXPECT_EQ((*log)[1]->frame, (Rect{390, 130, 1140, 820}));
    EXPECT_TRUE(windows->sweeping());
    now = 1450 + 900;
    windows->sweep();
    EXPECT_EQ(windows->count(), 0u);
    EXPECT_FALSE(windows->sweeping());
    // Two openings and two expiries. The second sweep closes nothing and adds nothing.
    EXPECT_EQ(countChanges, 4);
}

TEST_F(AgentWindowsTest, ASessionOfTheOtherAgentIsTheWrongOwner) {
    send(request(Op::text, 1, Agent::codex));
    // Ownership needs agent and session to match, and it is checked for reading and closing as
    // well as for new content.
    for (Op operation : {Op::status, Op::text, Op::web, Op::close}) {
        json reply = send(request(operation, 1, Agent::claude));
        SCOPED_TRACE(std::string(AgentRequest::rawValue(operation)));
        EXPECT_EQ(reply["ok"], false);
        EXPECT_EQ(reply["reason"], "Wrong owner.");
        EXPECT_EQ(reply["agent"], "claude-code");
        EXPECT_EQ(reply["ownWindow"], false);
        EXPECT_EQ(reply["activePreviews"], 1);
        // Details of a panel are given only to its owner. The wrong owner learns just how many
        // previews are active.
        EXPECT_FALSE(reply.contains("onTarget"));
    }
    // The refused text and page did not touch the panel: it still has the content of its first
    // request.
    EXPECT_EQ((*log)[0]->contents, 1);
    EXPECT_FALSE((*log)[0]->closed);
    // The busy flag still shows in "ready".
    EXPECT_EQ(send(request(Op::status, 1, Agent::claude), true)["ready"], false);
}

TEST_F(AgentWindowsTest, CloseWithAndWithoutPreview) {
    // Closing nothing counts as success, so a caller may close without asking first. With no panel
    // removed, no change is told.
    json none = send(request(Op::close, 1));
    EXPECT_EQ(none["ok"], true);
    EXPECT_EQ(none["ownWindow"], false);
    EXPECT_EQ(countChanges, 0);

    send(request(Op::text, 1));
    send(request(Op::text, 2));
    json closed = send(request(Op::close, 1));
    EXPECT_EQ(closed["ok"], true);
    EXPECT_EQ(closed["ownWindow"], false);
    EXPECT_EQ(closed["activePreviews"], 1);
    EXPECT_TRUE((*log)[0]->closed);
    // The panel left over returns from its half to the centred place of a lone one.
    EXPECT_EQ((*log)[1]->frame, (Rect{390, 130, 1140, 820}));
    send(request(Op::close, 2));
    EXPECT_EQ(windows->count(), 0u);
    EXPECT_FALSE(windows->sweeping());
    // A closed session can open a new preview later.
    EXPECT_EQ(send(request(Op::text, 1))["ownWindow"], true);
}

TEST_F(AgentWindowsTest, UnpluggingTheDisplayClosesEverything) {
    send(request(Op::text, 1));
    send(request(Op::text, 2));
    // The selection still names the display that has gone. The remaining one moves to the origin
    // but is not taken in its place.
    displays.change({screen(other, "Side", {0, 0, 1920, 1080})});
    json status = send(request(Op::status, 1));
    EXPECT_EQ(status["ok"], true);
    EXPECT_EQ(status["display"], "");
    EXPECT_EQ(status["ready"], false);
    EXPECT_EQ(status["ownWindow"], false);
    EXPECT_EQ(status["activePreviews"], 0);
    EXPECT_TRUE((*log)[0]->closed);
    EXPECT_TRUE((*log)[1]->closed);
    json text = send(request(Op::text, 1));
    EXPECT_EQ(text["reason"], "No unambiguous AI display or test running. Wait.");
}

TEST_F(AgentWindowsTest, ValidateResetsOnlyWhenTheDisplayRecordChanged) {
    send(request(Op::text, 1));
    // Equal in every field to the record the preview was opened with, so validating against it
    // must leave the panel alone.
    const Monitor same{wide, {0, 0, 1920, 1080}, false};
    windows->validate(same);
    EXPECT_EQ(windows->count(), 1u);
    struct Row {
        const char* name;
        std::optional<Monitor> monitor;
    };
    // Each row departs from that record in its own way. A single point of height is enough to
    // close the previews.
    const Row rows[] = {
        {"gone", std::nullopt},
        {"visible frame one point lower", Monitor{wide, {0, 0, 1920, 1079}, false}},
        {"now mirrored", Monitor{wide, {0, 0, 1920, 1080}, true}},
        {"another display", Monitor{other, {1920, 0, 1920, 1080}, false}},
    };
    for (const Row& row : rows) {
        // The previous row closed the preview, so each row needs one open again; without it the
        // zero below would prove nothing.
        send(request(Op::text, 1));
        ASSERT_EQ(windows->count(), 1u) << row.name;
        windows->validate(row.monitor);
        EXPECT_EQ(windows->count(), 0u) << row.name;
    }
    // With no preview open, neither call has anything to close and the callback must stay silent.
    const int before = countChanges;
    windows->validate(std::nullopt);
    windows->reset();
    EXPECT_EQ(countChanges, before);
}

TEST_F(AgentWindowsTest, RefusalsWithoutAUsableDisplay) {
    struct Row {
        const char* name;
        std::optional<std::string> selected;
        bool busy;
        std::string display;
    };
    // In the last row the display is known and is still named in the reply; only the running test
    // stands in the way. In the others no display matches and the name is empty.
    const Row rows[] = {
        {"nothing chosen", std::nullopt, false, ""},
        {"unknown display", "00000000-0000-0000-0000-000000000000", false, ""},
        {"placement test running", wide, true, "Wide"},
    };
    for (const Row& row : rows) {
        selected = row.selected;
        for (Op operation : {Op::text, Op::web}) {
            json reply = send(request(operation, 1), row.busy);
            EXPECT_EQ(reply["ok"], false) << row.name;
            EXPECT_EQ(reply["reason"], "No unambiguous AI display or test running. Wait.") << row.name;
            EXPECT_EQ(reply["ready"], false) << row.name;
            EXPECT_EQ(reply["display"], row.display) << row.name;
        }
    }
    EXPECT_TRUE(log->empty());
}

TEST_F(AgentWindowsTest, NativeOperationsBelongElsewhere) {
    json reply = send(request(Op::safari, 1));
    EXPECT_EQ(reply["ok"], false);
    EXPECT_EQ(reply["reason"], "Use the native window handler.");
    EXPECT_TRUE(log->empty());
}

TEST_F(AgentWindowsTest, StatusKeysWithoutAndWithAPreview) {
    json before = send(request(Op::status, 1, Agent::claude));
    std::set<std::string> keys;
    for (const auto& [key, value] : before.items())
        keys.insert(key);
    // The exact set matters: a session without a preview gets none of the panel's keys, such as
    // onTarget or visible, and a successful reply has no reason.
    EXPECT_EQ(keys, (std::set<std::string>{"ok", "agent", "display", "ready", "ownWindow", "activePreviews",
                                           "mode", "expiresAfterSeconds"}));
    EXPECT_EQ(before, (json{{"ok", true},
                            {"agent", "claude-code"},
                            {"display", "Wide"},
                            {"ready", true},
                            {"ownWindow", false},
                            {"activePreviews", 0},
                            {"mode", "live"},
                            {"expiresAfterSeconds", 900}}));

    send(request(Op::text, 1, Agent::claude));
    json after = send(request(Op::status, 1, Agent::claude));
    EXPECT_EQ(after["ownWindow"], true);
    EXPECT_EQ(after["activePreviews"], 1);
    EXPECT_EQ(after["onTarget"], true);
    EXPECT_EQ(after["nonActivating"], true);
    EXPECT_EQ(after["visible"], true);
    EXPECT_EQ(after["overlap"], false);
    EXPECT_FALSE(after.contains("reason"));
}

TEST_F(AgentWindowsTest, APanelOutsideTheVisibleFrameClosesEverything) {
    send(request(Op::text, 1));
    panels->nextDrift = 1000; // the window system put the second panel beyond the display's edge
    json reply = send(request(Op::text, 2));
    EXPECT_EQ(reply["ok"], false);
    EXPECT_EQ(reply["reason"], "Display geometry changed. Wait.");
    EXPECT_EQ(reply["ownWindow"], false);
    EXPECT_EQ(reply["activePreviews"], 0);
    EXPECT_EQ(windows->count(), 0u);
    // The first panel was in its place, yet it goes too: one misplaced panel ends all previews.
    EXPECT_TRUE((*log)[0]->closed);
    EXPECT_TRUE((*log)[1]->closed);
    // The position is checked before the panel is shown, so a misplaced one never appears on
    // screen.
    EXPECT_FALSE((*log)[1]->shown);
    EXPECT_FALSE(windows->sweeping());
}

TEST_F(AgentWindowsTest, OverlapComparesWithOtherSessionsOnly) {
    send(request(Op::text, 1));
    // A lone panel must not be compared with itself, or it would always report an overlap.
    EXPECT_EQ(send(request(Op::status, 1))["overlap"], false);
    panels->nextDrift = -100; // still inside the visible frame, but over the first panel
    // The second slot starts at 968, so the drift puts the panel at 868. The first one ends at
    // 952, so they share 84 points.
    json reply = send(request(Op::text, 2));
    EXPECT_EQ(reply["ok"], true);
    EXPECT_EQ(reply["overlap"], true);
    EXPECT_EQ(reply["onTarget"], true);
    // The overlap is worked out anew for each reply, so the first session sees it too although its
    // own panel was never misplaced.
    EXPECT_EQ(send(request(Op::status, 1))["overlap"], true);
}

TEST_F(AgentWindowsTest, CheckModeAnswersOffscreenAndShowsNothing) {
    json reply = send(request(Op::text, 1), false, true);
    EXPECT_EQ(reply["ok"], true);
    EXPECT_EQ(reply["mode"], "offscreen");
    // The panel does exist and the session owns it; check mode only leaves out showing it.
    EXPECT_EQ(reply["ownWindow"], true);
    EXPECT_EQ(reply["visible"], false);
    ASSERT_EQ(log->size(), 1u);
    EXPECT_FALSE((*log)[0]->shown);
}

TEST_F(AgentWindowsTest, ResetClosesAllAndTellsOnce) {
    send(request(Op::text, 1));
    send(request(Op::text, 2));
    const int before = countChanges;
    windows->reset();
    EXPECT_EQ(windows->count(), 0u);
    // One call for the whole reset, not one for each of the two panels.
    EXPECT_EQ(countChanges, before + 1);
    EXPECT_FALSE(windows->sweeping());
    EXPECT_TRUE((*log)[0]->closed && (*log)[1]->closed);
}

TEST_F(AgentWindowsTest, TheTimerRunsTheSweep) {
    send(request(Op::text, 1));
    // Only the fake clock jumps. The timer itself runs in real time, and its sweep then finds the
    // preview expired.
    now += PreviewReply::lifetime;
    // The sweep runs every 2 s of real time; allow for two rounds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return windows->count() == 0; }, 4500));
    EXPECT_TRUE((*log)[0]->closed);
}

TEST_F(AgentWindowsTest, APanelThatCannotTakeAPageIsReplacedAndStaysUntilTheNewOneHasDrawn) {
    ASSERT_EQ(send(request(Op::text, 1))["ok"], true);
    ASSERT_EQ(log->size(), 1u);
    (*log)[0]->showsWeb = false;
    // The panel says it cannot show pages, so a new one takes over its slot instead of receiving
    // the content.
    ASSERT_EQ(send(request(Op::web, 1))["ok"], true);
    ASSERT_EQ(log->size(), 2u);
    const auto old = (*log)[0], next = (*log)[1];
    EXPECT_EQ(next->frame, old->frame);
    EXPECT_TRUE(next->shown);
    EXPECT_EQ(next->content->operation, Op::web);
    // For a while two panels belong to one session, but the old one no longer counts as a preview.
    EXPECT_EQ(windows->count(), 1u);
    // Still on screen right after, gone once the new panel has had time to draw itself.
    EXPECT_FALSE(old->closed);
    // Waiting here runs the event loop, without which the delayed close could not happen.
    EXPECT_TRUE(QTest::qWaitFor([&] { return old->closed; }, 2000));
    EXPECT_FALSE(next->closed);

    // A close takes both at once.
    next->showsWeb = false;
    ASSERT_EQ(send(request(Op::web, 1))["ok"], true);
    ASSERT_EQ(log->size(), 3u);
    // No event loop has run since the replacement, so the old panel is still waiting for its
    // delayed close when the close request arrives.
    EXPECT_FALSE(next->closed);
    ASSERT_EQ(send(request(Op::close, 1))["ok"], true);
    EXPECT_TRUE(next->closed);
    EXPECT_TRUE((*log)[2]->closed);
}
