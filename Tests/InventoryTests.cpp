// The inventory on the in-memory desktop: the scan's filters and merge, moves, and new-window placement.
#include "Inventory/Inventory.h"
#include "Support/DesktopFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace lumaro {
namespace {

using test::DesktopFixture;

// Runs the inventory against a fake desktop, a fake trust setting and a fake loop, so that scans,
// moves and placements can be checked down to the single write. The fixture's helpers start an
// asynchronous call, run the loop until its callback has answered and hand back the result. Scans
// come first, because a move takes a window record out of an earlier snapshot, while a placement
// starts from an entry of the window-server list. Tests inject failures, or change the desktop
// during a server-list read, to hit a chosen step. This rectangle is the target area of the
// placements and of several moves.
const Rect area{1932, 12, 1896, 1056};

class InventoryTest : public testing::Test {
protected:
    void SetUp() override {
        // The loop learns through this hook whether the inventory still has work underway. It
        // refers to the inventory, so it must not be called once that is gone.
        f.loop.quiet = [this] { return inventory.idle(); };
        f.trust.all();
    }

    // Turns the callback of a scan into a return value. If no answer comes, the expectation fails
    // and an empty snapshot goes back, so the calling test carries on without reading an empty
    // optional.
    Snapshot scan(const std::map<int32_t, AppInfo>& apps, Cancellation cancel = {}) {
        std::optional<Snapshot> result;
        inventory.scan(apps, cancel, [&](Snapshot s) { result = std::move(s); });
        EXPECT_TRUE(f.loop.runUntil([&] { return result.has_value(); }));
        return result.value_or(Snapshot{});
    }

    bool move(const DeskWindow& window, Rect into, Cancellation cancel = {}) {
        std::optional<bool> result;
        inventory.move(window, into, cancel, [&](bool moved) { result = moved; });
        EXPECT_TRUE(f.loop.runUntil([&] { return result.has_value(); }));
        return result.value_or(false);
    }

    /// The placement's answer; `validations` counts the calls of the validation callback.
    std::optional<bool> place(int64_t number, bool launchMain = false, std::function<bool(int)> validate = {},
                              Cancellation cancel = {}) {
        // This is a server-list read of its own. Tests that install their read counter before
        // calling place see it as read number one, ahead of those the inventory makes.
        const auto list = ServerWindow::list(f.desktop);
        const auto window = std::find_if(list->begin(), list->end(),
                                         [&](const ServerWindow& w) { return w.key.number == number; });
        EXPECT_NE(window, list->end());
        // A separate flag is needed because an empty optional is itself an answer: the placement
        // changed nothing. In the tests below, true means the window is in place and false means a
        // write was tried but not confirmed.
        bool answered = false;
        std::optional<bool> result;
        validations = 0;
        inventory.placeNew(
            *window, area, launchMain,
            [&, validate] {
                // The count goes up before the case's own function runs, so that function sees 1
                // on its first call and can accept one validation and refuse the next.
                ++validations;
                return validate ? validate(validations) : true;
            },
            cancel,
            [&](std::optional<bool> r) {
                answered = true;
                result = r;
            });
        EXPECT_TRUE(f.loop.runUntil([&] { return answered; }));
        return result;
    }

    // Picks the attribute writes out of the recorded calls, in the order they were made. Calls
    // pile up from the start of the test or the last clearCalls, so a test that expects no writes
    // must clear earlier ones first.
    std::vector<FakeDesktop::Call> writes() const {
        std::vector<FakeDesktop::Call> list;
        for (const FakeDesktop::Call& call : f.desktop.calls())
            if (call.kind == FakeDesktop::Call::Kind::write)
                list.push_back(call);
        return list;
    }

    // The pointer leads into the snapshot passed in and is good only while that snapshot lives
    // unchanged. An unknown id gives null, so tests that dereference the result at once rely on
    // the window being there.
    const DeskWindow* find(const Snapshot& s, const std::string& id) const {
        const auto it =
            std::find_if(s.windows.begin(), s.windows.end(), [&](const DeskWindow& w) { return w.id == id; });
        return it == s.windows.end() ? nullptr : &*it;
    }

    // Declared before the inventory, which is built from its services and loop. Members are
    // destroyed in reverse, so the inventory goes first and its surroundings outlast it.
    DesktopFixture f;
    Inventory inventory{f.services, f.loop};
    int validations = 0;
};

// Describes a regular app that is not hidden. The two flags are hidden and regular, in that order,
// as the hidden-app and accessory tests below show by setting them differently.
AppInfo regular(std::string name, std::optional<std::string> bundle = {}) {
    return {std::move(name), false, true, std::move(bundle)};
}

// The window-server filters, without accessibility so that only the server's entries count.
struct FilterCase {
    const char* name;
    WindowInfo entry;
    bool regularApp;
    bool listed;
    // Compared only for a listed entry; the test returns before it otherwise.
    DeskWindow::State state;
};

class InventoryServerFilter : public InventoryTest, public testing::WithParamInterface<FilterCase> {};

TEST_P(InventoryServerFilter, KeepsOnlyNormalWindowsOfKnownApps) {
    const FilterCase& c = GetParam();
    f.trust.none();
    // Puts exactly this one entry in the server's list, so the scan's result depends on the filter
    // alone.
    f.desktop.replaceServerList(std::vector<WindowInfo>{c.entry});
    const Snapshot s = scan({{1, {"Editor", false, c.regularApp, std::nullopt}}});
    EXPECT_FALSE(s.incomplete);
    EXPECT_EQ(s.access, WindowAccess::none);
    ASSERT_EQ(s.windows.size(), c.listed ? 1u : 0u);
    if (!c.listed)
        return;
    // The id joins the source, the process and the window number: pid 1 and number 7 give
    // server-1-7. A missing name becomes an empty title. Reading the frame is sound here because
    // the case without bounds has already returned.
    EXPECT_EQ(s.windows[0], (DeskWindow{"server-1-7", 1, "Editor", c.entry.name.value_or(""), *c.entry.frame,
                                        c.state, false}));
}

// Builds an entry that passes the filters: layer 0, opaque, on screen, 300 by 200, owned by pid 1.
// A case hands in a change to spoil one field, so a refusal can be traced to that field.
WindowInfo entry(std::function<void(WindowInfo&)> change = {}) {
    WindowInfo info{1, 7, Rect{10, 20, 300, 200}, 0, 1.0, true, "Notes"};
    if (change)
        change(info);
    return info;
}

using State = DeskWindow::State;

// The cases show how missing values are read. An unknown alpha still counts as visible, but an
// unknown layer, number or frame drops the entry. An unknown on-screen flag is treated like off
// screen: a regular app's window stays listed as uncertain, while an accessory's off-screen window
// is dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, InventoryServerFilter,
    testing::Values(
        FilterCase{"Shown", entry(), true, true, State::visible},
        FilterCase{"SmallestSize", entry([](WindowInfo& i) {
                       // Exactly 60 by 40 is still accepted, so the limits are inclusive.
                       i.frame = Rect{0, 0, 60, 40};
                   }),
                   true, true, State::visible},
        FilterCase{"59Wide", entry([](WindowInfo& i) {
                       // One point too narrow, with ample height, so the width alone decides.
                       i.frame = Rect{0, 0, 59, 400};
                   }),
                   true, false, State::visible},
        FilterCase{"39High", entry([](WindowInfo& i) {
                       // The mirror case: ample width, one point too low.
                       i.frame = Rect{0, 0, 400, 39};
                   }),
                   true, false, State::visible},
        FilterCase{"NoBounds", entry([](WindowInfo& i) { i.frame.reset(); }), true, false, State::visible},
        FilterCase{"FloatingLayer", entry([](WindowInfo& i) { i.layer = 3; }), true, false, State::visible},
        FilterCase{"NoLayer", entry([](WindowInfo& i) { i.layer.reset(); }), true, false, State::visible},
        FilterCase{"Transparent", entry([](WindowInfo& i) { i.alpha = 0.0; }), true, false, State::visible},
        FilterCase{"AlphaUnknown", entry([](WindowInfo& i) { i.alpha.reset(); }), true, true, State::visible},
        FilterCase{"UnknownOwner", entry([](WindowInfo& i) { i.pid = 2; }), true, false, State::visible},
        FilterCase{"NoNumber", entry([](WindowInfo& i) { i.number.reset(); }), true, false, State::visible},
        FilterCase{"Untitled", entry([](WindowInfo& i) { i.name.reset(); }), true, true, State::visible},
        FilterCase{"OffScreenOfRegularApp", entry([](WindowInfo& i) { i.onScreen = false; }), true, true,
                   State::uncertain},
        FilterCase{"OnScreenUnknownOfRegularApp", entry([](WindowInfo& i) { i.onScreen.reset(); }), true,
                   true, State::uncertain},
        FilterCase{"OffScreenOfAccessory", entry([](WindowInfo& i) { i.onScreen = false; }), false, false,
                   State::uncertain},
        FilterCase{"OnScreenOfAccessory", entry(), false, true, State::visible}),
    [](const testing::TestParamInfo<FilterCase>& info) { return info.param.name; });

TEST_F(InventoryTest, MergesBothSourcesAndMovesOnlyWindowsIdentifiedWithoutDoubt) {
    f.desktop.add({.pid = 1, .number = 10, .frame = {0, 0, 400, 300}, .title = "Plain"});
    // The accessibility frame runs from 10.25 to 109.75, while the server reports 10 to 110. That
    // is close enough to join the two into one row, but not equal, so the window must not be
    // movable.
    f.desktop.add({.pid = 1,
                   .number = 11,
                   .frame = {10, 0, 100, 100},
                   .title = "Fractional",
                   .accessFrame = Rect{10.25, 0, 99.5, 100}});
    // The twins share one frame, so nothing in their geometry tells which accessibility window
    // belongs to which server entry. Both stay listed and neither may be moved, although their
    // titles differ.
    f.desktop.add({.pid = 1, .number = 12, .frame = {500, 500, 300, 200}, .title = "Twin A"});
    f.desktop.add({.pid = 1, .number = 13, .frame = {500, 500, 300, 200}, .title = "Twin B"});
    f.desktop.add(
        {.pid = 1, .number = 14, .frame = {900, 0, 300, 200}, .title = "Docked", .minimized = true});
    f.desktop.add({.pid = 1, .number = 15, .frame = {0, 600, 300, 200}, .title = "Full", .fullScreen = true});
    f.desktop.add({.pid = 1,
                   .number = 16,
                   .frame = {400, 600, 300, 200},
                   .title = "Pinned",
                   .positionSettable = false});
    // Layer 3 fails the server filter, so no server row exists for this window to merge with.
    f.desktop.add({.pid = 1, .number = 17, .frame = {800, 600, 300, 200}, .title = "Palette", .layer = 3});
    const Snapshot s = scan({{1, regular("Editor")}});
    EXPECT_FALSE(s.incomplete);
    EXPECT_EQ(s.access, WindowAccess::all);

    const struct {
        const char* id;
        State state;
        bool movable;
    } expected[] = {{"server-1-10", State::visible, true},   {"server-1-11", State::visible, false},
                    {"server-1-12", State::visible, false},  {"server-1-13", State::visible, false},
                    {"server-1-15", State::visible, false},  {"server-1-16", State::visible, false},
                    {"server-1-14", State::minimized, false}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.id);
        const DeskWindow* w = find(s, e.id);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->state, e.state);
        EXPECT_EQ(w->movable, e.movable);
    }
    // The palette lies in a floating layer: only the accessibility interface lists it, under its own id,
    // numbered by the accessibility windows collected before it.
    const std::string palette = "ax-1-" + std::to_string(AccessElement{1, 17, 0}.hash()) + "-7";
    ASSERT_NE(find(s, palette), nullptr);
    EXPECT_EQ(find(s, palette)->state, State::other);
    // Seven merged server rows and the palette. Had the fractional window or a twin failed to
    // merge, its accessibility side would show up as an extra row here.
    EXPECT_EQ(s.windows.size(), 8u);
    EXPECT_EQ(s.windows.back().id, palette);
}

// For a hidden app the off-screen window gets a definite state, where the server filter alone
// would leave it uncertain. It keeps its server id but cannot be moved.
TEST_F(InventoryTest, HiddenAppsOffScreenWindowsMergeAsHidden) {
    f.desktop.add({.pid = 1, .number = 10, .frame = {0, 0, 400, 300}, .onScreen = false});
    const Snapshot s = scan({{1, {"Editor", true, true, std::nullopt}}});
    ASSERT_EQ(s.windows.size(), 1u);
    EXPECT_EQ(s.windows[0].id, "server-1-10");
    EXPECT_EQ(s.windows[0].state, State::hidden);
    EXPECT_FALSE(s.windows[0].movable);
}

// SetUp has granted access to all apps, so missing trust cannot explain the absence of calls. The
// app is passed over because it is an accessory and its one server entry is dropped for being off
// screen.
TEST_F(InventoryTest, AccessoryWithOnlyAnOffScreenWindowIsNotAskedAtAll) {
    f.desktop.add({.pid = 2, .number = 20, .frame = {0, 0, 400, 300}, .onScreen = false});
    const Snapshot s = scan({{2, {"Helper", false, false, std::nullopt}}});
    EXPECT_TRUE(s.windows.empty());
    EXPECT_TRUE(f.desktop.calls().empty()) << "the accessibility phase skips it";
}

struct ScopeCase {
    const char* name;
    std::function<void(test::ThreadSafeTrust&)> trust;
    std::optional<std::string> bundle;
    // The scope reported for the whole snapshot. It stays selected even where the selection does
    // not cover the app, so it says nothing about a single window.
    WindowAccess access;
    bool movable;
};

class InventoryScope : public InventoryTest, public testing::WithParamInterface<ScopeCase> {};

// The movable flag stands in for access here: a window becomes movable only after its
// accessibility side has been read and matched, which needs the grant for that app.
TEST_P(InventoryScope, DecidesPerApp) {
    const ScopeCase& c = GetParam();
    c.trust(f.trust);
    f.desktop.add({.pid = 1, .number = 10, .frame = {0, 0, 400, 300}});
    const Snapshot s = scan({{1, regular("Editor", c.bundle)}});
    EXPECT_EQ(s.access, c.access);
    ASSERT_EQ(s.windows.size(), 1u) << "the server window is listed in every scope";
    EXPECT_EQ(s.windows[0].movable, c.movable);
    EXPECT_FALSE(s.incomplete);
}

// Under a selection the app's bundle must be among the granted ones. An app without a bundle is
// not matched, so its window is listed but stays fixed.
INSTANTIATE_TEST_SUITE_P(
    Cases, InventoryScope,
    testing::Values(
        ScopeCase{"None", [](test::ThreadSafeTrust& t) { t.none(); }, "org.example.editor",
                  WindowAccess::none, false},
        ScopeCase{"All", [](test::ThreadSafeTrust& t) { t.all(); }, std::nullopt, WindowAccess::all, true},
        ScopeCase{"SelectedAndGranted", [](test::ThreadSafeTrust& t) { t.selected({"org.example.editor"}); },
                  "org.example.editor", WindowAccess::selected, true},
        ScopeCase{"SelectedNotGranted", [](test::ThreadSafeTrust& t) { t.selected({"org.other"}); },
                  "org.example.editor", WindowAccess::selected, false},
        ScopeCase{"SelectedWithoutBundle", [](test::ThreadSafeTrust& t) { t.selected({""}); }, std::nullopt,
                  WindowAccess::selected, false},
        ScopeCase{"SelectedEmptyBundle", [](test::ThreadSafeTrust& t) { t.selected({""}); }, "",
                  WindowAccess::selected, false}),
    [](const testing::TestParamInfo<ScopeCase>& info) { return info.param.name; });

// Two apps fail to answer and the third does not. Their server rows survive without being movable,
// and the third app's window is merged as usual, so one failing app does not spoil another.
TEST_F(InventoryTest, FailedSourcesMarkTheScanIncompleteOnce) {
    f.desktop.add({.pid = 1, .number = 10, .frame = {0, 0, 400, 300}});
    f.desktop.add({.pid = 2, .number = 20, .frame = {0, 400, 400, 300}});
    f.desktop.add({.pid = 3, .number = 30, .frame = {500, 0, 400, 300}});
    for (int32_t pid : {1, 2})
        f.desktop.failRead(AccessElement::application(pid), AccessAttribute::windows,
                           {AccessError::Kind::cannotComplete, "late"});
    Snapshot s = scan({{1, regular("A")}, {2, regular("B")}, {3, regular("C")}});
    EXPECT_TRUE(s.incomplete);
    ASSERT_EQ(s.windows.size(), 3u);
    EXPECT_TRUE(find(s, "server-3-30")->movable);
    EXPECT_FALSE(find(s, "server-1-10")->movable);

    // With the read failures gone, the missing server list is the one thing left that can make the
    // second scan incomplete.
    f.desktop.clearFailures();
    f.desktop.replaceServerList(std::nullopt);
    s = scan({{1, regular("A")}});
    EXPECT_TRUE(s.incomplete) << "no window-server list";
}

TEST_F(InventoryTest, AccessibilityCallsAreBoundedByTheApplicationTimeout) {
    f.desktop.add({.pid = 1, .number = 10, .frame = {0, 0, 400, 300}});
    scan({{1, regular("A")}});
    const auto calls = f.desktop.calls();
    // Without this the loop below would pass on an empty list and prove nothing.
    ASSERT_FALSE(calls.empty());
    for (const FakeDesktop::Call& call : calls)
        EXPECT_DOUBLE_EQ(call.element.timeout, Inventory::applicationTimeout)
            << attributeName(call.attribute);
}

TEST_F(InventoryTest, ACancelledScanIsIncompleteAndKeepsTheLastScanForMoves) {
    f.desktop.add({.pid = 1, .number = 10, .frame = {0, 0, 400, 300}, .title = "Doc"});
    const Snapshot full = scan({{1, regular("Editor")}});
    ASSERT_TRUE(full.windows.at(0).movable);

    Cancellation cancel;
    // Cancelled before the scan begins. The server row still appears, but it was not matched with
    // accessibility and so is not movable.
    cancel.cancel();
    const Snapshot cut = scan({{1, regular("Editor")}}, cancel);
    EXPECT_TRUE(cut.incomplete);
    ASSERT_EQ(cut.windows.size(), 1u);
    EXPECT_FALSE(cut.windows[0].movable) << "nothing of a partial scan is remembered for a move";

    // Uses the record of the earlier full scan. If the cancelled scan had replaced what the
    // inventory remembers, this record would no longer match and the move would be refused.
    EXPECT_TRUE(move(full.windows[0], area)) << "the full scan still stands";
}

TEST_F(InventoryTest, MoveCentresAtOwnSizeOrShrinksWritingPositionFirst) {
    f.desktop.add({.pid = 1, .number = 10, .frame = {0, 0, 300, 200}, .title = "Small"});
    f.desktop.add({.pid = 1, .number = 11, .frame = {0, 300, 3000, 2000}, .title = "Large"});
    const Snapshot s = scan({{1, regular("Editor")}});
    f.desktop.clearCalls();
    // The spare room is 701 by 501, and half of it is 350.5 by 250.5. The window lands on whole
    // points at 1920 + 350 = 2270 and 250.
    ASSERT_TRUE(move(*find(s, "server-1-10"), {1920, 0, 1001, 701}));
    EXPECT_EQ(f.desktop.find(10)->frame, (Rect{2270, 250, 300, 200}));
    ASSERT_EQ(writes().size(), 1u) << "no size write when the size stays";

    f.desktop.clearCalls();
    // At 3000 by 2000 the window exceeds the area both ways, so it is cut to 1896 by 1056 and
    // fills the area exactly.
    ASSERT_TRUE(move(*find(s, "server-1-11"), area));
    EXPECT_EQ(f.desktop.find(11)->frame, area);
    const auto w = writes();
    ASSERT_EQ(w.size(), 2u);
    // The order matters when a write fails: with the position first, a failed position write can
    // leave the size untouched, as a placement test below checks.
    EXPECT_EQ(w[0].attribute, AccessAttribute::position);
    EXPECT_EQ(w[1].attribute, AccessAttribute::size);
}

struct RefusalCase {
    const char* name;
    std::function<void(FakeDesktop&, DeskWindow&, Cancellation&)> change;
    // Tells whether the move gets as far as a write. Where it is true the answer is still false,
    // but that no longer proves the window stayed put.
    bool writes;
};

class InventoryMoveRefusal : public InventoryTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(InventoryMoveRefusal, MovesNothing) {
    f.desktop.add({.pid = 1, .number = 10, .frame = {0, 0, 300, 200}, .title = "Doc"});
    const Snapshot s = scan({{1, regular("Editor")}});
    DeskWindow window = s.windows.at(0);
    ASSERT_TRUE(window.movable);
    Cancellation cancel;
    // The change falls between the scan and the move. It alters the live window, the record handed
    // in or the cancellation, and the move has to notice all three.
    GetParam().change(f.desktop, window, cancel);
    f.desktop.clearCalls();
    EXPECT_FALSE(move(window, area, cancel));
    EXPECT_EQ(writes().empty(), !GetParam().writes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InventoryMoveRefusal,
    testing::Values(
        RefusalCase{"TitleChanged",
                    [](FakeDesktop& d, DeskWindow&, Cancellation&) {
                        d.update(10, [](FakeWindow& w) { w.title = "Other"; });
                    },
                    false},
        RefusalCase{"MovedByOnePoint",
                    [](FakeDesktop& d, DeskWindow&, Cancellation&) {
                        // One point is enough to refuse, since the live frame is held against the
                        // scanned one without tolerance.
                        d.update(10, [](FakeWindow& w) { w.frame.x += 1; });
                    },
                    false},
        RefusalCase{"Minimised",
                    [](FakeDesktop& d, DeskWindow&, Cancellation&) {
                        d.update(10, [](FakeWindow& w) { w.minimized = true; });
                    },
                    false},
        RefusalCase{"FullScreen",
                    [](FakeDesktop& d, DeskWindow&, Cancellation&) {
                        d.update(10, [](FakeWindow& w) { w.fullScreen = true; });
                    },
                    false},
        RefusalCase{"Closed", [](FakeDesktop& d, DeskWindow&, Cancellation&) { d.remove(10); }, false},
        RefusalCase{"RecordDiffersFromTheScan",
                    [](FakeDesktop&, DeskWindow& w, Cancellation&) { w.title = "Doc 2"; }, false},
        RefusalCase{"NotMovable", [](FakeDesktop&, DeskWindow& w, Cancellation&) { w.movable = false; },
                    false},
        RefusalCase{"Cancelled", [](FakeDesktop&, DeskWindow&, Cancellation& c) { c.cancel(); }, false},
        RefusalCase{
            "PositionWriteCannotComplete",
            [](FakeDesktop& d, DeskWindow&, Cancellation&) {
                // The final true makes the write take effect although it reports an error. A move
                // does not wait to see whether the window arrives and answers false; a placement
                // given the same failure goes on to confirm it.
                d.failWrite(10, AccessAttribute::position, {AccessError::Kind::cannotComplete, "late"}, true);
            },
            true}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

TEST_F(InventoryTest, MoveRefusedWithoutAccessToTheApp) {
    f.trust.selected({"org.example.editor"});
    f.desktop.add({.pid = 1, .number = 10, .frame = {0, 0, 300, 200}});
    f.app(1, "Editor", "/usr/bin/editor", "org.example.editor");
    const Snapshot s = scan({{1, regular("Editor", "org.example.editor")}});
    ASSERT_TRUE(s.windows.at(0).movable);
    // The record still says movable, but the grant has gone since the scan. The move must ask for
    // the present trust instead of relying on the flag.
    f.trust.selected({});
    EXPECT_FALSE(move(s.windows[0], area));
    f.trust.none();
    EXPECT_FALSE(move(s.windows[0], area));
    EXPECT_TRUE(writes().empty());
}

TEST_F(InventoryTest, MoveCountsWhenWithinOnePointOfTheTarget) {
    // The size write is lost, so the window keeps its width and overhangs the target by the excess.
    for (const auto& [width, moved] : {std::pair{101.0, true}, std::pair{102.5, false}}) {
        SCOPED_TRACE(width);
        // A fresh desktop for each width, so the first pass leaves no window, failure or scan
        // behind. SetUp prepared only the fixture's own member, hence the trust and quiet hook set
        // again here.
        DesktopFixture g;
        g.trust.all();
        Inventory own(g.services, g.loop);
        g.loop.quiet = [&] { return own.idle(); };
        g.desktop.add({.pid = 1, .number = 10, .frame = {500, 500, width, 50}});
        g.desktop.failWrite(10, AccessAttribute::size, {AccessError::Kind::failure, "refused"});
        std::optional<Snapshot> s;
        own.scan({{1, regular("Editor")}}, {}, [&](Snapshot r) { s = r; });
        ASSERT_TRUE(g.loop.runUntil([&] { return s.has_value(); }));
        std::optional<bool> result;
        // The window should shrink to 100 wide and sit at x 0. With the size write lost, 101 wide
        // overhangs by 1 and counts as moved, while 102.5 overhangs by 2.5 and does not.
        own.move(s->windows.at(0), {0, 0, 100, 100}, {}, [&](bool r) { result = r; });
        ASSERT_TRUE(g.loop.runUntil([&] { return result.has_value(); }));
        EXPECT_EQ(*result, moved);
    }
}

TEST_F(InventoryTest, PlaceNewCentresAConfirmedWindowAfterTwoValidations) {
    f.desktop.add({.pid = 1, .number = 10, .frame = {100, 100, 400, 300}});
    EXPECT_EQ(place(10), true);
    EXPECT_EQ(validations, 2);
    // The left edge is 1932 + (1896 - 400) / 2 = 2680 and the top is 12 + (1056 - 300) / 2 = 390.
    EXPECT_EQ(f.desktop.find(10)->frame, (Rect{2680, 390, 400, 300}));
    for (const FakeDesktop::Call& call : f.desktop.calls()) {
        // Calls on the application element are left out, because the window timeout is checked for
        // window elements only.
        if (!call.element.isApplication()) {
            EXPECT_DOUBLE_EQ(call.element.timeout, Inventory::windowTimeout) << attributeName(call.attribute);
        }
    }
}

struct PlaceRefusalCase {
    const char* name;
    std::function<void(FakeDesktop&)> setUp;
    // Gets the number of the validation call, starting at 1. Accepting call 1 alone withdraws the
    // placement at the second validation, just before the write; an empty function accepts them
    // all.
    std::function<bool(int)> validate;
};

class InventoryPlaceRefusal : public InventoryTest, public testing::WithParamInterface<PlaceRefusalCase> {};

TEST_P(InventoryPlaceRefusal, ChangesNothing) {
    f.desktop.add({.pid = 1, .number = 10, .frame = {100, 100, 400, 300}});
    if (GetParam().setUp)
        GetParam().setUp(f.desktop);
    // Read after the case's set-up, since some cases change the frame themselves and the
    // comparison must hold against that state.
    const Rect before = f.desktop.find(10)->frame;
    EXPECT_EQ(place(10, false, GetParam().validate), std::nullopt);
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(f.desktop.find(10)->frame, before);
}

// Changes window 10, the one the refusal test adds and places.
void change(FakeDesktop& d, std::function<void(FakeWindow&)> how) {
    d.update(10, how);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InventoryPlaceRefusal,
    testing::Values(
        PlaceRefusalCase{
            "Dialog", [](FakeDesktop& d) { change(d, [](FakeWindow& w) { w.subrole = "AXDialog"; }); }, {}},
        PlaceRefusalCase{
            "Modal", [](FakeDesktop& d) { change(d, [](FakeWindow& w) { w.modal = true; }); }, {}},
        PlaceRefusalCase{
            "FullScreen", [](FakeDesktop& d) { change(d, [](FakeWindow& w) { w.fullScreen = true; }); }, {}},
        PlaceRefusalCase{"PositionFixed",
                         [](FakeDesktop& d) { change(d, [](FakeWindow& w) { w.positionSettable = false; }); },
                         {}},
        PlaceRefusalCase{"TooLargeAndNotResizable",
                         [](FakeDesktop& d) {
                             change(d, [](FakeWindow& w) {
                                 // At 2000 wide the window exceeds the 1896 of the area, so
                                 // placing it would need a size write, which the next line rules
                                 // out.
                                 w.frame = {0, 0, 2000, 300};
                                 w.sizeSettable = false;
                             });
                         },
                         {}},
        PlaceRefusalCase{"AccessibilityFrameDiffers",
                         [](FakeDesktop& d) {
                             // The height differs by one point from the server's 300, so no
                             // accessibility window can be paired with the entry.
                             change(d, [](FakeWindow& w) { w.accessFrame = Rect{100, 100, 400, 301}; });
                         },
                         {}},
        PlaceRefusalCase{"TwoAccessibilityWindowsWithItsFrame",
                         [](FakeDesktop& d) {
                             // The server sees window 11 elsewhere, but accessibility gives it the
                             // frame of window 10. Two accessibility windows then fit one server
                             // entry, and the placement must not pick one.
                             d.add({.pid = 1,
                                    .number = 11,
                                    .frame = {700, 100, 400, 300},
                                    .accessFrame = Rect{100, 100, 400, 300}});
                         },
                         {}},
        PlaceRefusalCase{
            "TwoServerWindowsWithItsFrame",
            [](FakeDesktop& d) {
                // The doubt now lies on the other side: the second window exists only for the
                // server, so two entries share the frame of a single accessibility window.
                d.add({.pid = 1, .number = 11, .frame = {100, 100, 400, 300}, .accessible = false});
            },
            {}},
        PlaceRefusalCase{"WithdrawnAtOnce", {}, [](int) { return false; }},
        PlaceRefusalCase{"WithdrawnBeforeTheWrite", {}, [](int call) { return call == 1; }}),
    [](const testing::TestParamInfo<PlaceRefusalCase>& info) { return info.param.name; });

TEST_F(InventoryTest, PlaceNewOfAMinimisedWindowChangesNothing) {
    f.desktop.add({.pid = 1, .number = 10, .frame = {100, 100, 400, 300}, .minimized = true});
    EXPECT_EQ(place(10), std::nullopt);
    EXPECT_TRUE(writes().empty());
}

TEST_F(InventoryTest, PlaceNewConfirmsAWindowThatArrivesAfterATimedOutWrite) {
    f.desktop.add({.pid = 1, .number = 10, .frame = {100, 100, 3000, 300}});
    // Without a final true the write reports the error and has no effect, so the window stays
    // where it was until the hook below moves it.
    f.desktop.failWrite(10, AccessAttribute::position, {AccessError::Kind::cannotComplete, "late"});
    int reads = 0;
    f.desktop.onServerList([&] {
        // After the test's own list and the one that identifies it, the third check sees it arrive.
        if (++reads == 5)
            f.desktop.update(10, [](FakeWindow& w) { w.frame = {1932, 390, 1896, 300}; });
    });
    const double start = f.loop.now();
    EXPECT_EQ(place(10), true);
    // The first check follows the write without a wait, so the third comes after two intervals,
    // not three.
    EXPECT_NEAR(f.loop.now() - start, 2 * Inventory::confirmationInterval, 1e-9);
    ASSERT_EQ(writes().size(), 1u) << "no size write after a position write that did not complete";
    EXPECT_EQ(writes()[0].attribute, AccessAttribute::position);
}

TEST_F(InventoryTest, PlaceNewGivesUpAfterSeventeenChecks) {
    f.desktop.add({.pid = 1, .number = 10, .frame = {100, 100, 400, 300}});
    f.desktop.failWrite(10, AccessAttribute::position, {AccessError::Kind::cannotComplete, "late"});
    int reads = 0;
    f.desktop.onServerList([&] { ++reads; });
    const double start = f.loop.now();
    // The answer is false and not empty, because a write had gone out and the window might still
    // have moved.
    EXPECT_EQ(place(10), false);
    EXPECT_EQ(reads, 2 + Inventory::confirmations) << "the test's, one to identify it, then one per check";
    // Seventeen checks have sixteen gaps between them, and the first one does not wait.
    EXPECT_NEAR(f.loop.now() - start, 16 * Inventory::confirmationInterval, 1e-9);
}

TEST_F(InventoryTest, PlaceNewStopsConfirmingAWindowThatClosed) {
    f.desktop.add({.pid = 1, .number = 10, .frame = {100, 100, 400, 300}});
    // Another window of the same app stays in the list, so the check has to miss number 10 itself
    // and cannot go by an empty list.
    f.desktop.add({.pid = 1, .number = 11, .frame = {700, 100, 400, 300}});
    f.desktop.failWrite(10, AccessAttribute::position, {AccessError::Kind::cannotComplete, "late"});
    int reads = 0;
    f.desktop.onServerList([&] {
        // Read 1 is the test's, read 2 identifies the window and read 3 is the first check, which
        // makes read 4 the second.
        if (++reads == 4) // closed before the second check
            f.desktop.remove(10);
    });
    const double start = f.loop.now();
    EXPECT_EQ(place(10), false);
    EXPECT_EQ(reads, 4) << "no check after the one that found it gone";
    EXPECT_NEAR(f.loop.now() - start, Inventory::confirmationInterval, 1e-9);
}

TEST_F(InventoryTest, PlaceNewFailsOnOtherWriteErrorsAndOnCancellationDuringTheConfirmation) {
    f.desktop.add({.pid = 1, .number = 10, .frame = {100, 100, 400, 300}});
    // An illegal argument is a definite refusal, unlike a write that could not complete, and the
    // placement answers false.
    f.desktop.failWrite(10, AccessAttribute::position, {AccessError::Kind::illegalArgument, "no"});
    EXPECT_EQ(place(10), false);

    f.desktop.clearFailures();
    f.desktop.failWrite(10, AccessAttribute::position, {AccessError::Kind::cannotComplete, "late"});
    Cancellation cancel;
    int reads = 0;
    // Installed after the first placement, so the count covers the second one alone.
    f.desktop.onServerList([&] {
        // The placement holds a copy of this object, and cancelling here must reach that copy
        // while its confirmation is running.
        if (++reads == 4) // during the second check
            cancel.cancel();
    });
    EXPECT_EQ(place(10, false, {}, cancel), false);
    EXPECT_EQ(reads, 4) << "no check after the cancellation";
}

TEST_F(InventoryTest, PlaceNewOfALaunchedMainWindow) {
    // The window spans 1950 to 2350 and 50 to 350, within the area's 1932 to 3828 and 12 to 1068,
    // so it counts as placed without a write.
    f.desktop.add({.pid = 1, .number = 10, .frame = {1950, 50, 400, 300}});
    EXPECT_EQ(place(10, true), true) << "already inside the area";
    EXPECT_TRUE(writes().empty());

    f.desktop.update(10, [](FakeWindow& w) { w.frame = {100, 100, 400, 300}; });
    EXPECT_EQ(place(10, true), true);
    EXPECT_EQ(f.desktop.find(10)->frame, (Rect{2680, 390, 400, 300}));

    f.desktop.update(10, [](FakeWindow& w) { w.frame = {100, 100, 400, 300}; });
    // Two normal windows leave it open which is the main one, so nothing is moved even though the
    // second is minimised.
    f.desktop.add({.pid = 1, .number = 11, .frame = {600, 100, 400, 300}, .minimized = true});
    // Drops the writes of the placement above, which would otherwise make the check for no writes
    // fail.
    f.desktop.clearCalls();
    EXPECT_EQ(place(10, true), std::nullopt) << "a second normal window, even minimised";
    EXPECT_TRUE(writes().empty());
}

// The same reported error gives two answers, depending on where the window really is. First the
// write has no effect and the checks run out; then it lands and they find the window in place.
TEST_F(InventoryTest, ALaunchedMainWindowWhosePositionWriteTimedOutIsPlacedOnlyWhenConfirmed) {
    f.desktop.add({.pid = 1, .number = 10, .frame = {100, 100, 400, 300}});
    f.desktop.failWrite(10, AccessAttribute::position, {AccessError::Kind::cannotComplete, "late"});
    EXPECT_EQ(place(10, true), false);

    f.desktop.failWrite(10, AccessAttribute::position, {AccessError::Kind::cannotComplete, "late"}, true);
    EXPECT_EQ(place(10, true), true) << "the write landed after all";
}

TEST(InventoryLifetime, AnswersStillUnderwayWhenItGoesAreDropped) {
    DesktopFixture f;
    f.trust.all();
    f.desktop.add({.pid = 1, .number = 10, .frame = {100, 100, 400, 300}});
    f.desktop.failWrite(10, AccessAttribute::position, {AccessError::Kind::cannotComplete, "late"});
    // Declared outside the block so that a late callback would still have a live counter to raise.
    int answers = 0;
    {
        Inventory own(f.services, f.loop);
        f.loop.quiet = [&] { return own.idle(); };
        own.placeNew(
            ServerWindow::list(f.desktop)->at(0), area, false, [] { return true; }, {},
            [&](std::optional<bool>) { ++answers; });
        // Into the confirmation, which waits on the main loop's timer.
        f.loop.runUntil([&] { return f.desktop.calls().size() > 10; }, 0.1);
        // Adds a second kind of pending work, so that a scan and a confirmation are both open when
        // the inventory is destroyed.
        own.scan({{1, regular("Editor")}}, {}, [&](Snapshot) { ++answers; });
        // The earlier hook refers to the inventory about to be destroyed, and the loop goes on
        // running after that, so the hook must be replaced first.
        f.loop.quiet = [] { return true; };
    }
    // Gives leftover timers and posted work the chance to run after the destruction. Anything that
    // still called back would raise the count, and work that touched the dead inventory would do
    // so here.
    f.loop.runFor(3);
    EXPECT_EQ(answers, 0);
}

} // namespace
} // namespace lumaro
