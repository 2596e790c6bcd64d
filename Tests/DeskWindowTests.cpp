// The join of window-server and accessibility windows into the inventory's one list.
#include "DeskWindow.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using lumaro::DeskWindow;
using lumaro::Rect;
using State = DeskWindow::State;

// Checks the joined list that `merge` builds from server windows and accessibility windows, one
// table row per situation. The helpers below build windows of each kind and the row's expected
// list, and a single parameterized test compares that list with the actual one. The rows together
// fix the rules: same process and same whole-number frame make a match, visible server windows
// come first and choose first, and what stays unmatched on the accessibility side is appended at
// the end. Titles, states and movability show which source each value came from.
DeskWindow server(int pid, int number, State state, Rect frame, std::string title = "Server") {
    return {"server-" + std::to_string(pid) + "-" + std::to_string(number),
            pid,
            "App",
            std::move(title),
            frame,
            state,
            false};
}

// The default title differs from the server helper's "Server", so a merged title shows which side
// supplied it. A server window starts out unmovable, so only an accessibility match can make the
// result movable.
DeskWindow ax(int pid, int index, State state, Rect frame, std::string title = "Ax", bool movable = true) {
    return {"ax-" + std::to_string(pid) + "-77-" + std::to_string(index),
            pid,
            "App",
            std::move(title),
            frame,
            state,
            movable};
}

// Takes its window by value, so the shared constants stay as they are. Identifier, process, app
// and frame are kept, which makes each merged row also expect the server's identifier and frame to
// survive the join.
DeskWindow with(DeskWindow w, std::string title, State state, bool movable) {
    w.title = std::move(title);
    w.state = state;
    w.movable = movable;
    return w;
}

// The fractional x matters: a merged window is expected to keep 10.2 exactly, although matching
// works on whole numbers.
const Rect frameA{10.2, 0, 100, 100};
const Rect frameB{300, 40, 640, 480};

struct MergeCase {
    const char* name;
    std::vector<DeskWindow> server;
    std::vector<DeskWindow> accessibility;
    std::vector<DeskWindow> expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name when a row fails,
// instead of dumping the whole parameter.
void PrintTo(const MergeCase& c, std::ostream* os) {
    *os << c.name;
}

class Merge : public testing::TestWithParam<MergeCase> {};

TEST_P(Merge, JoinsBothSources) {
    const auto& c = GetParam();
    // Comparing whole vectors checks the order and the number of entries as well as their content.
    EXPECT_EQ(DeskWindow::merge(c.server, c.accessibility), c.expected);
}

// `s1` and `s2` share a frame but not a process, while `s1Hidden` shares the process of `s1` but
// not its frame, so neither frame nor process alone is enough for a match.
const auto s1 = server(1, 1, State::visible, frameA);
const auto s1Hidden = server(1, 2, State::uncertain, frameB);
const auto s2 = server(2, 5, State::uncertain, frameA);
const auto s3 = server(3, 9, State::uncertain, frameB);
const auto s4 = server(4, 11, State::visible, frameB);

// With `s2, s1, s3, s4` the visible `s1, s4` move ahead and both groups keep their input order. A
// visible window refuses minimized and hidden partners, while an uncertain one takes over its
// partner's state. In the leftover row `s1` faces two candidates, picks the one titled "Server"
// and becomes unmovable; the next server window then has only "First" left, so its match is
// unambiguous and movable. An x of 10.7 matches 10.2 and the result keeps 10.2, but 11.2 does not
// match.
INSTANTIATE_TEST_SUITE_P(
    DeskWindow, Merge,
    testing::Values(
        MergeCase{"BothEmpty", {}, {}, {}},
        MergeCase{"OnlyAccessibility",
                  {},
                  {ax(1, 0, State::minimized, frameA), ax(2, 0, State::other, frameB)},
                  {ax(1, 0, State::minimized, frameA), ax(2, 0, State::other, frameB)}},
        MergeCase{"OnlyServerVisibleFirstStable", {s2, s1, s3, s4}, {}, {s1, s4, s2, s3}},
        MergeCase{"VisibleAbsorbsOther",
                  {s1},
                  {ax(1, 0, State::other, frameA, "Document")},
                  {with(s1, "Document", State::visible, true)}},
        MergeCase{"VisibleKeepsMinimizedApart",
                  {s1},
                  {ax(1, 0, State::minimized, frameA)},
                  {s1, ax(1, 0, State::minimized, frameA)}},
        MergeCase{"VisibleKeepsHiddenApart",
                  {s1},
                  {ax(1, 0, State::hidden, frameA)},
                  {s1, ax(1, 0, State::hidden, frameA)}},
        MergeCase{"NotVisibleTakesAccessibilityState",
                  {s2},
                  {ax(2, 0, State::minimized, frameA, "Doc")},
                  {with(s2, "Doc", State::minimized, true)}},
        MergeCase{"OtherProcessNeverMatches",
                  {s1},
                  {ax(9, 0, State::other, frameA)},
                  {s1, ax(9, 0, State::other, frameA)}},
        MergeCase{"SameIntegralFrameMatches",
                  {server(1, 1, State::visible, {10.2, 0, 100, 100})},
                  {ax(1, 0, State::other, {10.7, 0, 100, 100})},
                  {with(server(1, 1, State::visible, {10.2, 0, 100, 100}), "Ax", State::visible, true)}},
        MergeCase{
            "DifferentIntegralFrameDoesNot",
            {server(1, 1, State::visible, {10.2, 0, 100, 100})},
            {ax(1, 0, State::other, {11.2, 0, 100, 100})},
            {server(1, 1, State::visible, {10.2, 0, 100, 100}), ax(1, 0, State::other, {11.2, 0, 100, 100})}},
        MergeCase{"AmbiguousPrefersTitleAndIsNeverMovable",
                  {s1},
                  {ax(1, 0, State::other, frameA, "First"), ax(1, 1, State::other, frameA, "Server")},
                  {with(s1, "Server", State::visible, false), ax(1, 0, State::other, frameA, "First")}},
        MergeCase{"AmbiguousWithoutTitleTakesFirst",
                  {s1},
                  {ax(1, 0, State::other, frameA, "First"), ax(1, 1, State::other, frameA, "Second")},
                  {with(s1, "First", State::visible, false), ax(1, 1, State::other, frameA, "Second")}},
        MergeCase{"LeftoverIsMatchedByLaterServerWindow",
                  {s1, server(1, 3, State::visible, frameA, "Other")},
                  {ax(1, 0, State::other, frameA, "First"), ax(1, 1, State::other, frameA, "Server")},
                  {with(s1, "Server", State::visible, false),
                   with(server(1, 3, State::visible, frameA, "Other"), "First", State::visible, true)}},
        MergeCase{"EmptyAccessibilityTitleKeepsServerTitle",
                  {s1},
                  {ax(1, 0, State::other, frameA, "")},
                  {with(s1, "Server", State::visible, true)}},
        MergeCase{"UnmovableAccessibilityStaysUnmovable",
                  {s1},
                  {ax(1, 0, State::other, frameA, "Doc", false)},
                  {with(s1, "Doc", State::visible, false)}},
        MergeCase{"VisibleServerWindowsChooseFirst",
                  {s1Hidden, server(1, 4, State::visible, frameB)},
                  {ax(1, 0, State::other, frameB, "Doc")},
                  {with(server(1, 4, State::visible, frameB), "Doc", State::visible, true), s1Hidden}}),
    [](const testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.name); });

} // namespace
