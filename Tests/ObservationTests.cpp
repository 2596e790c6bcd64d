// The observation of one window-test run: gaps, the first frame, the wrong display, the pointer, focus and
// activation, on the in-memory desktop.
#include "SelfTest/Observation.h"

#include "Fakes/FakeDesktop.h"
#include "Fakes/FakeDisplaySource.h"
#include "Fakes/FakeKeyWindows.h"
#include "Fakes/FakeMainLoop.h"
#include "Fakes/FakeProbe.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace lumaro;
using lumaro::test::FakeDisplaySource;
using lumaro::test::FakeKeyWindows;
using lumaro::test::FakeMainLoop;
using lumaro::test::FakeProbe;
using lumaro::test::FakeProbeState;

namespace {

// The sources pass `self` as the app's own process. `editor` is frontmost from set-up on, while
// `other` is never added to the desktop and is only activated by its number.
constexpr int32_t self = 42;
constexpr int32_t editor = 100;
constexpr int32_t other = 200;

// The first screen is 1080 high: a window at desktop y 261 with height 588 has y-up origin 231.
const ScreenInfo screen{"AI", {0, 0, 1920, 1080}, {0, 0, 1920, 1050}, "AI-1", false, false};
// The monitor carries the visible height 1050, not the full 1080, so the inside test stops below
// the 30-point bar.
const Monitor target{"AI-1", {0, 0, 1920, 1050}, false};

// Members are initialised in the order they are declared, so `loop` and `state` have to stand
// above `probe`, which is built from both.
class ObservationTest : public testing::Test {
protected:
    FakeMainLoop loop;
    FakeDesktop desktop;
    FakeDisplaySource displays{{screen}};
    FakeKeyWindows keys;
    std::shared_ptr<FakeProbeState> state = std::make_shared<FakeProbeState>();
    FakeProbe probe{state, loop};

    void SetUp() override {
        desktop.addApp({editor, "Editor"});
        desktop.addApp({self, "Lumaro"});
        desktop.activate(editor);
        desktop.movePointer(Point{400, 300});
    }
    // The one fake desktop fills three of the roles. Two observations in a test therefore watch
    // the same windows, pointer and frontmost application.
    ObservationSources sources() { return {desktop, &desktop, desktop, displays, keys, self}; }
    /// The probe drawn by the window server at `frame` (desktop coordinates).
    void draw(Rect frame) {
        // The window is found by the probe's own number, so a second call moves the existing
        // window instead of adding another with the same number.
        state->shown = true;
        if (desktop.find(state->number))
            desktop.update(state->number, [&](FakeWindow& w) { w.frame = frame, w.onScreen = true; });
        else
            desktop.add(FakeWindow{self, state->number, frame});
    }
    // The window stays in the list and only loses its on-screen mark, which is a different kind of
    // gap from `desktop.remove`.
    void hide() {
        desktop.update(state->number, [](FakeWindow& w) { w.onScreen = false; });
    }
};

TEST_F(ObservationTest, GapsBeforeAndAfterTheFirstReadableFrame) {
    Observation o(sources());
    o.begin();
    o.sample(probe, target); // no window number yet
    draw({700, 261, 520, 588});
    hide();
    o.sample(probe, target); // listed, not on screen
    EXPECT_EQ(o.initialGaps, 2);
    EXPECT_FALSE(o.firstBounds);

    draw({700, 261, 520, 588});
    o.sample(probe, target);
    EXPECT_EQ(o.firstBounds, (Rect{700, 231, 520, 588}));
    draw({710, 261, 520, 588});
    o.sample(probe, target);
    EXPECT_EQ(o.firstBounds, (Rect{700, 231, 520, 588})) << "only the first frame is kept";
    EXPECT_EQ(o.initialGaps, 2);
    EXPECT_EQ(o.laterGaps, 0);

    // Once a first frame is known, both ways of losing the window, hidden and removed, count as
    // later gaps and leave the initial count at 2.
    hide();
    o.sample(probe, target);
    desktop.remove(state->number);
    o.sample(probe, target);
    EXPECT_EQ(o.laterGaps, 2);
    // Gaps count as samples too: two before the first frame, two readable ones and two after.
    EXPECT_EQ(o.samples, 6);
    EXPECT_FALSE(o.wrongDisplay);
    EXPECT_FALSE(o.switched);
    EXPECT_FALSE(o.moved);
}

TEST_F(ObservationTest, NoScreensIsAGap) {
    Observation o(sources());
    draw({700, 261, 520, 588});
    // The window itself is listed and on screen, so the empty screen list is the only thing that
    // can make this sample a gap.
    displays.change({});
    o.sample(probe, target);
    EXPECT_EQ(o.initialGaps, 1);
}

TEST_F(ObservationTest, AFrameCrossingTheEdgeOnceMarksTheWrongDisplayForGood) {
    Observation o(sources());
    draw({700, 261, 520, 588});
    o.sample(probe, target);
    EXPECT_FALSE(o.wrongDisplay);
    // Touching the edges is inside; one point over the right edge is not.
    draw({1400, 30, 520, 588});
    // Right edge: 1400 + 520 = 1920. Top edge in y-up terms: 1080 - 30 - 588 = 462, and 462 + 588
    // = 1050. Both lie exactly on the visible frame.
    o.sample(probe, target);
    EXPECT_FALSE(o.wrongDisplay);
    draw({1401, 30, 520, 588});
    o.sample(probe, target);
    EXPECT_TRUE(o.wrongDisplay);
    // Back well inside, yet the mark has to stay: one bad sample decides the whole run.
    draw({700, 261, 520, 588});
    o.sample(probe, target);
    EXPECT_TRUE(o.wrongDisplay);
}

// The reference is the pointer at construction, {400, 300} from set-up. A quarter of a point is
// enough, and going back to the start does not clear the mark. No window is drawn here, so the
// pointer is compared even when the frame is a gap.
TEST_F(ObservationTest, AFractionOfAPointIsAPointerMove) {
    Observation o(sources());
    o.sample(probe, target);
    EXPECT_FALSE(o.moved);
    desktop.movePointer(Point{400, 300.25});
    o.sample(probe, target);
    EXPECT_TRUE(o.moved);
    desktop.movePointer(Point{400, 300});
    o.sample(probe, target);
    EXPECT_TRUE(o.moved);
}

TEST_F(ObservationTest, NoFrontmostAppAtTheStartCountsAsSwitched) {
    // This has to come before the observation is built, since the constructor reads the frontmost
    // application. With none to compare against, the editor seen later counts as a switch.
    desktop.activate(std::nullopt);
    Observation o(sources());
    EXPECT_FALSE(o.front);
    desktop.activate(editor);
    o.sample(probe, target);
    EXPECT_TRUE(o.switched);
}

/// Frontmost applications in turn, each followed by a sample, and whether the run saw a switch.
struct FrontCase {
    std::string name;
    /// The activation reports are watched too, not only the samples.
    bool reports;
    // An empty entry means that no application is frontmost at that step.
    std::vector<std::optional<int32_t>> fronts;
    bool switched;
};

// GoogleTest finds this overload through the argument's namespace and prints the case by name in
// place of its raw bytes.
void PrintTo(const FrontCase& c, std::ostream* out) {
    *out << c.name;
}

class ObservationFronts : public ObservationTest, public testing::WithParamInterface<FrontCase> {};

TEST_P(ObservationFronts, OnlyAnotherProcessIsASwitch) {
    Observation o(sources());
    if (GetParam().reports)
        o.begin();
    // The start is the editor from set-up. With `reports` false `begin` is not called, so the
    // sample alone has to notice the change.
    for (const auto& pid : GetParam().fronts) {
        desktop.activate(pid);
        o.sample(probe, target);
    }
    EXPECT_EQ(o.switched, GetParam().switched);
}

// An empty moment is no switch, whether the editor returns or not. Another process is one, and the
// mark outlives the editor's return, as {other, editor} shows.
INSTANTIATE_TEST_SUITE_P(
    Rule, ObservationFronts,
    testing::Values(
        FrontCase{"ReportedMomentWithoutActiveWindow", true, {std::nullopt, editor}, false},
        FrontCase{"SampledMomentWithoutActiveWindow", false, {std::nullopt, editor}, false},
        FrontCase{"DesktopKeepsTheFocus", true, {std::nullopt}, false},
        FrontCase{"ReportedOtherApp", true, {other, editor}, true},
        FrontCase{"SampledOtherApp", false, {other}, true},
        FrontCase{"OtherAppAfterAMomentWithoutActiveWindow", true, {std::nullopt, other, editor}, true}),
    [](const auto& info) { return info.param.name; });

/// The check before the probe is shown: the application of the start against the frontmost one then.
struct SameFrontCase {
    std::string name;
    // Two empty values count as the same front, an empty one against a process does not.
    std::optional<int32_t> atStart, atShowing;
    bool same;
};

void PrintTo(const SameFrontCase& c, std::ostream* out) {
    *out << c.name;
}

class ObservationSameFront : public ObservationTest, public testing::WithParamInterface<SameFrontCase> {};

// The value at showing is handed in directly while the desktop stays as it was at the start, so
// `switched` can only come from `sameFront` itself.
TEST_P(ObservationSameFront, AnotherOneIsRecordedAsASwitch) {
    desktop.activate(GetParam().atStart);
    Observation o(sources());
    EXPECT_EQ(o.sameFront(GetParam().atShowing), GetParam().same);
    EXPECT_EQ(o.switched, !GetParam().same) << "the detail must say what the headline says";
}

INSTANTIATE_TEST_SUITE_P(Rule, ObservationSameFront,
                         testing::Values(SameFrontCase{"SameApp", editor, editor, true},
                                         SameFrontCase{"NoneAtShowing", editor, std::nullopt, false},
                                         SameFrontCase{"NoneEither", std::nullopt, std::nullopt, true},
                                         SameFrontCase{"OneWhereThereWasNone", std::nullopt, editor, false},
                                         SameFrontCase{"AnotherApp", editor, other, false}),
                         [](const auto& info) { return info.param.name; });

// No sample is taken here, so both marks come from the activation report alone. Becoming active
// itself also counts as a switch away from the editor.
TEST_F(ObservationTest, ActivationReportsBetweenSamples) {
    Observation o(sources());
    o.begin();
    EXPECT_EQ(o.front, editor);
    desktop.activate(self);
    EXPECT_TRUE(o.appActivated);
    EXPECT_TRUE(o.switched);

    // Built while `self` is frontmost, so the editor's activation would be a switch if reports
    // still arrived after `end`.
    Observation later(sources());
    later.begin();
    later.end();
    desktop.activate(editor);
    EXPECT_FALSE(later.switched) << "no reports after end";
}

TEST_F(ObservationTest, OnlyAProbeBecomingKeyCountsAsPanelKey) {
    Observation o(sources());
    o.begin();
    keys.becomeKey(false);
    EXPECT_FALSE(o.panelKey);
    keys.becomeKey(true);
    EXPECT_TRUE(o.panelKey);
    EXPECT_FALSE(o.switched) << "the report alone does not say the user's app lost the front";

    // This one never calls `begin`. It reads the key state from the probe while sampling, and that
    // path marks a switch as well, unlike the report above.
    Observation sampled(sources());
    state->key = true;
    sampled.sample(probe, target);
    EXPECT_TRUE(sampled.panelKey);
    EXPECT_TRUE(sampled.switched);
    o.end();
    EXPECT_EQ(keys.subscribers(), 0u);
}

} // namespace
