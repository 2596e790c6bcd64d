// The window-server list: which entries become records, their flags, and identification by frame.
#include "Fakes/FakeDesktop.h"
#include "ServerWindow.h"

#include <gtest/gtest.h>

namespace lumaro {
namespace {

// Feeds made-up window-server entries through a fake desktop into ServerWindow::list and checks
// which become records, with what flags and in what order. A table then asks hand-built records
// whether their frame identifies them. The helper here gives the baseline entry that passes each
// check; the table cases alter it one field at a time, so a failing case points at a single rule.
WindowInfo shown(Rect frame) {
    return {1, 7, frame, 0, 1.0, true, "Window"};
}

struct EntryCase {
    const char* name;
    WindowInfo entry;
    bool listed;
    bool normal;
    bool visible;
};

class ServerWindowEntry : public testing::TestWithParam<EntryCase> {};

// The list holds one entry, so its size tells whether that entry was kept. A dropped entry still
// leaves a present but empty list, and the test returns then because front() on an empty vector is
// undefined.
TEST_P(ServerWindowEntry, BecomesRecordWithFlags) {
    const EntryCase& c = GetParam();
    FakeDesktop desktop;
    desktop.replaceServerList(std::vector<WindowInfo>{c.entry});
    const auto list = ServerWindow::list(desktop);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), c.listed ? 1u : 0u);
    if (!c.listed)
        return;
    EXPECT_EQ(list->front().normalSizeAndLayer, c.normal);
    EXPECT_EQ(list->front().visible, c.visible);
}

// Takes the entry by value, so the change edits a copy and the baseline stays as it was for the
// other cases.
WindowInfo with(WindowInfo info, const std::function<void(WindowInfo&)>& change) {
    change(info);
    return info;
}

// Far above the 160 by 120 limit, so size does not decide the cases that use it.
const Rect big{10, 20, 800, 600};

// A missing number or pid drops the entry; a missing frame keeps it with both flags false. The
// size limit is inclusive: 160 by 120 is normal, 159 wide or 119 high is not. The two unknowns go
// opposite ways: without an on-screen value the window counts as not visible, without an alpha it
// counts as visible, and only an alpha of 0.0 hides it, as 0.01 still passes.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerWindowEntry,
    testing::Values(
        EntryCase{"Shown", shown(big), true, true, true},
        EntryCase{"NoNumber", with(shown(big), [](WindowInfo& i) { i.number.reset(); }), false, false, false},
        EntryCase{"NoPid", with(shown(big), [](WindowInfo& i) { i.pid.reset(); }), false, false, false},
        EntryCase{"NoBounds", with(shown(big), [](WindowInfo& i) { i.frame.reset(); }), true, false, false},
        EntryCase{"TooNarrow", shown({0, 0, 159, 400}), true, false, false},
        EntryCase{"TooLow", shown({0, 0, 400, 119}), true, false, false},
        EntryCase{"SmallestNormal", shown({0, 0, 160, 120}), true, true, true},
        EntryCase{"FloatingLayer", with(shown(big), [](WindowInfo& i) { i.layer = 3; }), true, false, false},
        EntryCase{"NoLayer", with(shown(big), [](WindowInfo& i) { i.layer.reset(); }), true, false, false},
        EntryCase{"OffScreen", with(shown(big), [](WindowInfo& i) { i.onScreen = false; }), true, true,
                  false},
        EntryCase{"OnScreenUnknown", with(shown(big), [](WindowInfo& i) { i.onScreen.reset(); }), true, true,
                  false},
        EntryCase{"Transparent", with(shown(big), [](WindowInfo& i) { i.alpha = 0.0; }), true, true, false},
        EntryCase{"AlphaUnknown", with(shown(big), [](WindowInfo& i) { i.alpha.reset(); }), true, true, true},
        EntryCase{"Faint", with(shown(big), [](WindowInfo& i) { i.alpha = 0.01; }), true, true, true}),
    [](const testing::TestParamInfo<EntryCase>& info) { return info.param.name; });

TEST(ServerWindow, KeepsServerOrderAndGivesNothingWithoutList) {
    FakeDesktop desktop;
    desktop.add({.pid = 5, .number = 30, .frame = {0, 0, 300, 200}});
    desktop.add({.pid = 6, .number = 10, .frame = {50, 50, 300, 200}, .minimized = true});
    desktop.add({.pid = 5, .number = 20, .frame = {100, 0, 300, 200}});
    // Window 20 was added last; raising it puts it ahead of 30 and 10, which keep the order they
    // were added in.
    desktop.raise(20);
    const auto list = ServerWindow::list(desktop);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 3u);
    EXPECT_EQ((*list)[0].key, (WindowKey{5, 20}));
    EXPECT_EQ((*list)[1].key, (WindowKey{5, 30}));
    EXPECT_EQ((*list)[2].key, (WindowKey{6, 10}));
    EXPECT_EQ((*list)[0].frame, (Rect{100, 0, 300, 200}));
    EXPECT_FALSE((*list)[2].visible) << "a minimised window is not on screen";

    // No list and an empty list are different answers: nullopt gives no result at all, an empty
    // vector gives a result without records.
    desktop.replaceServerList(std::nullopt);
    EXPECT_FALSE(ServerWindow::list(desktop));
    desktop.replaceServerList(std::vector<WindowInfo>{});
    ASSERT_TRUE(ServerWindow::list(desktop));
    EXPECT_TRUE(ServerWindow::list(desktop)->empty());
}

// The last field is true in each record made here, so cases differ only in process, number, frame
// and visibility.
ServerWindow record(int32_t pid, int64_t number, Rect frame, bool visible) {
    return {{pid, number}, frame, visible, true};
}

// A record is unique when it is itself in the list and visible, and no other visible record of the
// same process has the same frame. A hidden twin or another process's window does not count
// against it.
TEST(ServerWindow, UniqueOnlyWhenAloneWithItsFrameAndShown) {
    const Rect frame{0, 0, 400, 300};
    struct Case {
        const char* name;
        std::vector<ServerWindow> list;
        ServerWindow asked;
        bool unique;
    };
    const ServerWindow a = record(1, 10, frame, true);
    const ServerWindow b = record(1, 11, frame, true);
    // Same key and frame as b, so only visibility separates the two twin cases.
    const ServerWindow hiddenB = record(1, 11, frame, false);
    const Case cases[] = {
        {"Alone", {a}, a, true},
        {"NotInList", {}, a, false},
        {"TwinOfSameProcess", {a, b}, a, false},
        {"TwinAskedForItself", {a, b}, b, false},
        {"TwinNotShown", {a, hiddenB}, a, true},
        {"HiddenOneAsked", {a, hiddenB}, hiddenB, false},
        {"OtherProcessSameFrame", {a, record(2, 12, frame, true)}, a, true},
        {"OtherFrame", {a, record(1, 11, {1, 0, 400, 300}, true)}, a, true},
        {"OnlyAnotherWindowMatches", {b}, a, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.asked.unique(c.list), c.unique) << c.name;
}

} // namespace
} // namespace lumaro
