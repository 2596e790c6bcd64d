// The window test on virtual time and the in-memory desktop: countdown, rows, every failure, finishing
// exactly once, late answers after a cancel and the 35 s guard.
#include "SelfTest/PlacementTest.h"

#include "Fakes/FakeDesktop.h"
#include "Fakes/FakeDisplaySource.h"
#include "Fakes/FakeKeyWindows.h"
#include "Fakes/FakeMainLoop.h"
#include "Fakes/FakeProbe.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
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

// In this file all three processes are added to the desktop, `other` included.
constexpr int32_t self = 42;
constexpr int32_t editor = 100;
constexpr int32_t other = 200;

// One display of 1920 × 1080 with a 30-point bar at the top; the probe sits centred in its visible frame.
const ScreenInfo screen{"AI", {0, 0, 1920, 1080}, {0, 0, 1920, 1050}, "AI-1", false, false};
// Its id is also the initial selection, so a run finds its target unless a test changes one of the
// two.
const Monitor monitor{"AI-1", {0, 0, 1920, 1050}, false};
// Centred in the visible 1920 × 1050: (1920 - 520) / 2 = 700 and (1050 - 588) / 2 = 231. On the
// server y becomes 1080 - 231 - 588 = 261.
const Rect probeFrame{700, 231, 520, 588};
// The same rectangle in top-left desktop coordinates, as the window server reports it.
const Rect probeOnServer{700, 261, 520, 588};

/// What one finished run left behind, copied when it was reported.
struct Ended {
    std::optional<std::string> error;
    bool cancelled = false;
    int row = 0;
    // Only whether there was an observation is kept, because the test object no longer offers it
    // after the run.
    bool observed = false;
    double at = 0;
};

// The members are public because the functions in the failure table live outside the class and
// change them through a reference.
class PlacementTestTest : public testing::Test {
public:
    FakeMainLoop loop;
    FakeDesktop desktop;
    FakeDisplaySource displays{{screen}};
    FakeKeyWindows keys;
    Route route;
    std::vector<Monitor> monitors{monitor};
    std::optional<std::string> selected = monitor.id;
    bool previews = false;
    bool popover = false;
    int popoverCloses = 0;
    std::vector<std::shared_ptr<FakeProbeState>> probes;
    /// Shapes each new probe before the test uses it.
    std::function<void(FakeProbeState&)> prepare = [](FakeProbeState&) {};
    std::vector<Ended> ended;
    /// (time, countdown, row) at every update.
    std::vector<std::tuple<double, int, int>> updates;
    // Declared last and so destroyed first, while the loop, desktop and route it works with still
    // exist.
    std::unique_ptr<PlacementTest> test;

    void SetUp() override {
        desktop.addApp({editor, "Editor"});
        desktop.addApp({self, "Lumaro"});
        desktop.addApp({other, "Other"});
        desktop.activate(editor);
        desktop.movePointer(Point{400, 300});
    }

    // Kept apart from SetUp so that a test can arrange the desktop, the selection and `prepare`
    // first and choose the language and the short check timings.
    void make(bool german = false, bool checking = false) {
        const ObservationSources sources{desktop, &desktop, desktop, displays, keys, self};
        PlacementTest::ProbeMaker maker = [this](const Rect& frame, bool inGerman) {
            auto state = std::make_shared<FakeProbeState>();
            state->frame = frame;
            state->german = inGerman;
            // Shown means drawn by the window server.
            state->onShow = [this, number = state->number] {
                // The callback captures only the number. Capturing the shared state would make it
                // keep itself alive through its own callback.
                FakeWindow window;
                window.pid = self;
                window.number = number;
                // The window appears at this fixed place whatever frame was asked for; the
                // requested frame is kept in the state, where the full run compares it.
                window.frame = probeOnServer;
                window.layer = 3;
                desktop.add(window);
            };
            // Comes after the defaults, so a test can override them. It is read anew for each
            // probe, so a later change affects only probes made after it.
            prepare(*state);
            // The state is shared with the probe and outlives it, which lets tests ask afterwards
            // whether the probe was closed and destroyed.
            probes.push_back(state);
            return Probe::Owner(new FakeProbe(state, loop));
        };
        PlacementTest::Host host;
        // These callbacks read the fixture's fields when they are called, so a test can change a
        // monitor, the selection or the popover in the middle of a run.
        host.screens = [this] { return monitors; };
        host.selected = [this] { return selected; };
        host.previewsOpen = [this] { return previews; };
        host.popoverShown = [this] { return popover; };
        host.closePopover = [this] { ++popoverCloses; };
        host.update = [this] {
            // `test` stays empty until the constructor has returned, so an update during
            // construction must not reach through it.
            if (test)
                updates.emplace_back(loop.now(), test->countdown(), test->row());
        };
        // Takes the same way as a user's click: a toggle during a run cancels it.
        host.menuToggle = [this] { test->toggle(); };
        host.finished = [this](const PlacementTest::Outcome& o) {
            ended.push_back({o.error, o.cancelled, o.row, o.observation != nullptr, loop.now()});
        };
        test = std::make_unique<PlacementTest>(route, loop, sources, std::move(maker), std::move(host),
                                               german, checking);
    }

    // The limit is virtual seconds. The wait is over as soon as one run has ended, so a test that
    // needs a second end has to wait on the count itself.
    bool runToEnd(double limit = 60) {
        return loop.runUntil([this] { return !ended.empty(); }, limit);
    }
    // Empty while there is no result, so a comparison fails with a readable message instead of
    // reading an empty optional.
    std::string headline() const { return test->result() ? test->result()->first : ""; }
    std::string detail() const { return test->result() ? test->result()->second : ""; }
};

TEST_F(PlacementTestTest, FullRunCountsDownFillsEveryRowAndDetectsTheTarget) {
    make();
    const double start = loop.now();
    test->toggle();
    EXPECT_TRUE(route.current);
    EXPECT_EQ(test->countdown(), 5);
    ASSERT_TRUE(runToEnd());

    // Countdown 4, 3, 2, 1, 0 a second apart, then the probe after one readiness pause, rows every 2 s.
    std::vector<double> countdown, rows;
    // Leaves out the first update, which still shows 5. Exactly five entries also proves that no
    // further update comes between zero and row one.
    for (const auto& [at, left, row] : updates)
        if (row == 0 && left < 5)
            countdown.push_back(at - start);
    ASSERT_EQ(countdown.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(countdown[i], i + 1.0);
    int lastRow = 0;
    // An update may repeat the row already shown; only a change is recorded, with the time at
    // which it was first seen.
    for (const auto& [at, left, row] : updates)
        if (row != lastRow) {
            rows.push_back(at - start);
            lastRow = row;
        }
    ASSERT_EQ(rows.size(), 8u);
    // Row one comes at 5.05 + 2 = 7.05 and row eight at 21.05. The times are sums of decimal
    // steps, hence the small tolerance.
    for (int n = 1; n <= 8; ++n)
        EXPECT_NEAR(rows[n - 1], 5.05 + 2.0 * n, 1e-9) << "row " << n;
    // The filled window stays for three more seconds, so the run ends 24.05 seconds after the
    // start.
    EXPECT_NEAR(ended[0].at - start, 5.05 + 16 + 3, 1e-9);

    ASSERT_EQ(probes.size(), 1u);
    EXPECT_EQ(probes[0]->frame, probeFrame);
    EXPECT_EQ(probes[0]->rows, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    // The probe itself is gone by now; these values are read from the state the fixture kept.
    EXPECT_TRUE(probes[0]->shown);
    EXPECT_TRUE(probes[0]->closed);
    EXPECT_TRUE(probes[0]->destroyed);
    EXPECT_FALSE(route.current);
    EXPECT_EQ(test->row(), 8);
    EXPECT_EQ(test->countdown(), 0);
    EXPECT_EQ(headline(), "8/8 rows · Target detected");
    EXPECT_EQ(detail(), "Same active app · Pointer still\nFirst frame and keyboard focus unverified.");
    EXPECT_EQ(ended.size(), 1u);
    EXPECT_FALSE(ended[0].error);
    EXPECT_FALSE(ended[0].cancelled);
    EXPECT_EQ(keys.subscribers(), 0u);
    EXPECT_EQ(popoverCloses, 1);
}

TEST_F(PlacementTestTest, GermanResultAndShortTimingsOfTheDisplaysCheck) {
    make(true, true);
    // Keeps the check from cancelling itself; the next test leaves this alone and is cancelled
    // after row two.
    test->liveCancel = true;
    const double start = loop.now();
    test->toggle();
    // The check has no countdown and goes straight to the probe.
    EXPECT_EQ(test->countdown(), 0);
    ASSERT_TRUE(runToEnd());
    // 0.05 + 8 × 0.16 + 0.3 = 1.63 seconds: one readiness pause, eight short rows and a short
    // stay.
    EXPECT_NEAR(ended[0].at - start, 0.05 + 8 * 0.16 + 0.3, 1e-9);
    EXPECT_TRUE(probes[0]->german);
    EXPECT_EQ(headline(), "8/8 Zeilen · Ziel erkannt");
    EXPECT_EQ(detail(), "Aktive App gleich · Zeiger ruhig\nErstes Bild und Eingabefokus ungeklärt.");
}

TEST_F(PlacementTestTest, TheDisplaysCheckCancelsItselfThroughTheMenuAfterRowTwo) {
    make(false, true);
    test->toggle();
    // Nothing in the test cancels the run. It ends through `menuToggle`, which leads back into
    // `toggle`.
    ASSERT_TRUE(runToEnd());
    EXPECT_TRUE(ended[0].cancelled);
    EXPECT_EQ(ended[0].row, 2);
    EXPECT_EQ(headline(), "Cancelled");
}

/// One way a run goes wrong: what the test does and the headline it must end with.
struct Failure {
    std::string name;
    // Called before the test object is made, for conditions that must hold from the start. It may
    // be empty.
    std::function<void(PlacementTestTest&)> arrange;
    /// Done at this many virtual seconds after the start, when set.
    std::optional<double> at;
    // Called only when `at` is set, and then it must not be empty.
    std::function<void(PlacementTestTest&)> act;
    std::string english;
    std::string german;
    // False for the runs that end during the countdown, before there is an observation to report.
    bool observed = true;
    /// The run ends by this many virtual seconds after the start.
    double endsBy = 35.0;
};

class PlacementFailures : public PlacementTestTest,
                          public testing::WithParamInterface<std::tuple<Failure, bool>> {};

TEST_P(PlacementFailures, EndsWithItsTextOnce) {
    const auto& [failure, german] = GetParam();
    // Must run before `make` and the start, so that the first probe is already shaped by it.
    if (failure.arrange)
        failure.arrange(*this);
    make(german);
    const double start = loop.now();
    test->toggle();
    if (failure.at) {
        // The condition never holds, so this only moves the virtual clock forward.
        loop.runUntil([] { return false; }, *failure.at);
        // A run that had already ended for another reason could otherwise pass with the right
        // headline by accident.
        ASSERT_TRUE(ended.empty()) << "ended before the event";
        failure.act(*this);
    }
    // Longer than the 35-second guard, so that a run which only the guard can stop still ends
    // within the wait.
    ASSERT_TRUE(runToEnd(40));
    EXPECT_EQ(headline(), german ? failure.german : failure.english);
    EXPECT_EQ(ended[0].observed, failure.observed);
    EXPECT_FALSE(route.current);
    EXPECT_LE(ended[0].at - start, failure.endsBy);
    // Nothing is left running that could end the test again.
    loop.runFor(60);
    // The extra minute gives any leftover timer or late answer the time to report a second end.
    EXPECT_EQ(ended.size(), 1u);
    for (const auto& probe : probes)
        EXPECT_TRUE(probe->destroyed);
    EXPECT_EQ(keys.subscribers(), 0u);
}

// Filled by position: name, arrange, time, act, both headlines, then `observed` and `endsBy` where
// the defaults do not fit. The times follow the schedule of the full run: 2.0 and 4.5 fall in the
// countdown, 5.02 between its end and the first readiness answer at 5.05, and 8.0 and 9.0 after
// row one at 7.05 and before row two at 9.05. The page lost at 8.0 must end the run by 8.06, long
// before the next row would notice it.
const std::vector<Failure> failures = {
    {"CancelledDuringCountdown", nullptr, 2.0, [](PlacementTestTest& t) { t.test->toggle(); }, "Cancelled",
     "Abgebrochen", false},
    {"TimedOutWhenARowNeverAnswers",
     [](PlacementTestTest& t) { t.prepare = [](FakeProbeState& p) { p.addDelay = 100; }; }, std::nullopt,
     nullptr, "Timed out", "Zeitlimit erreicht"},
    {"WebKitErrorWhenThePageScriptFails",
     [](PlacementTestTest& t) {
         t.prepare = [](FakeProbeState& p) { p.ready = {ProbeAnswer::failure("SyntaxError")}; };
     },
     std::nullopt, nullptr, "WebKit error", "WebKit-Fehler"},
    {"WebKitErrorWhenARowScriptFails",
     [](PlacementTestTest& t) {
         // A script that fails is a WebKit error, whereas one that answers false, as in the
         // read-back case below, interrupts the test. The two must keep separate texts.
         t.prepare = [](FakeProbeState& p) { p.add = ProbeAnswer::failure("TypeError"); };
     },
     std::nullopt, nullptr, "WebKit error", "WebKit-Fehler"},
    {"WebKitErrorAtOnceWhenThePageIsLostBetweenRows", nullptr, 8.0,
     [](PlacementTestTest& t) { t.probes.back()->failure = "The probe page's process ended."; },
     "WebKit error", "WebKit-Fehler", true, 8.06},
    {"UnableToStartWhenThePageNeverLoads",
     [](PlacementTestTest& t) {
         // The page answers without an error but is never ready, so this is a failed start and not
         // a WebKit error.
         t.prepare = [](FakeProbeState& p) { p.ready = {ProbeAnswer::answer(false)}; };
     },
     std::nullopt, nullptr, "Unable to start", "Start nicht möglich"},
    {"UnableToStartWhenThePopoverIsOpen", nullptr, 4.5, [](PlacementTestTest& t) { t.popover = true; },
     "Unable to start", "Start nicht möglich", false},
    {"UnableToStartWhenLumaroIsActive", nullptr, 5.02, [](PlacementTestTest& t) { t.desktop.activate(self); },
     "Unable to start", "Start nicht möglich"},
    {"ActiveAppChangedBeforeShowing", nullptr, 5.02, [](PlacementTestTest& t) { t.desktop.activate(other); },
     "Active app changed", "Aktive App gewechselt"},
    {"ActiveAppChangedWhileRowsFill", nullptr, 9.0, [](PlacementTestTest& t) { t.desktop.activate(other); },
     "Active app changed", "Aktive App gewechselt"},
    {"AnotherAppAfterAMomentWithoutActiveWindow", nullptr, 9.0,
     [](PlacementTestTest& t) {
         // The empty moment alone would be forgiven; it must not hide that another application
         // follows it.
         t.desktop.activate(std::nullopt);
         t.desktop.activate(other);
     },
     "Active app changed", "Aktive App gewechselt"},
    {"UnsafeWindowWhenThePanelTakesClicks",
     [](PlacementTestTest& t) { t.prepare = [](FakeProbeState& p) { p.ignoresMouse = false; }; },
     std::nullopt, nullptr, "Unsafe window", "Fenster nicht sicher"},
    {"TestInterruptedWhenARowDoesNotReadBack",
     [](PlacementTestTest& t) { t.prepare = [](FakeProbeState& p) { p.add = ProbeAnswer::answer(false); }; },
     std::nullopt, nullptr, "Test interrupted", "Probe unterbrochen"},
    {"DisplayChangedWhileRowsFill", nullptr, 9.0,
     [](PlacementTestTest& t) { t.monitors[0].visible.width = 1800; }, "Display changed",
     "Bildschirm geändert"},
    {"UnexpectedPositionWhenTheProbeLeavesTheDisplay", nullptr, 9.0,
     [](PlacementTestTest& t) { t.desktop.update(500, [](FakeWindow& w) { w.frame.x = 1500; }); },
     "Unexpected position or activation", "Position oder Aktivierung abweichend"},
    {"UnexpectedActivationWhenLumaroBecomesActive", nullptr, 9.0,
     [](PlacementTestTest& t) { t.desktop.activate(self); }, "Unexpected position or activation",
     "Position oder Aktivierung abweichend"},
    {"UnexpectedActivationWhenTheProbeBecomesKey", nullptr, 9.0,
     [](PlacementTestTest& t) { t.keys.becomeKey(true); }, "Unexpected position or activation",
     "Position oder Aktivierung abweichend"},
};

// Runs each failure in English and in German.
INSTANTIATE_TEST_SUITE_P(Texts, PlacementFailures,
                         testing::Combine(testing::ValuesIn(failures), testing::Bool()),
                         [](const auto& info) {
                             // GoogleTest needs unique test names, and the suffix tells the two
                             // languages of one failure apart.
                             return std::get<0>(info.param).name +
                                    (std::get<1>(info.param) ? "German" : "English");
                         });

TEST_F(PlacementTestTest, DetailTellsActivationPointerAndGaps) {
    make();
    test->toggle();
    // The pointer moves and the window server loses the probe for one sample, after its first frame.
    loop.runUntil([] { return false; }, 8.0);
    // Half a point is enough to change the detail, but neither this nor the gap below may change
    // the headline.
    desktop.movePointer(Point{400.5, 300});
    // 500 is the number of the first probe's window. It is already past its first readable frame,
    // so this is a later gap.
    desktop.update(500, [](FakeWindow& w) { w.onScreen = false; });
    loop.runUntil([] { return false; }, 0.05);
    desktop.update(500, [](FakeWindow& w) { w.onScreen = true; });
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(headline(), "8/8 rows · Target detected");
    EXPECT_EQ(detail(),
              "Same active app · Pointer moved\nSample gap. First frame and keyboard focus unverified.");
    // The run gives up its observation at the end, so the detail text must have been put together
    // before that.
    EXPECT_EQ(test->observation(), nullptr);
}

/// How the frontmost application goes during a run, and the headline and the detail's first line.
struct FrontChange {
    std::string name;
    /// Frontmost applications in turn before the start, when set, and 9 s after it.
    std::vector<std::optional<int32_t>> before, during;
    std::string headline;
    std::string activation;
};

void PrintTo(const FrontChange& c, std::ostream* out) {
    *out << c.name;
}

class PlacementFrontChanges : public PlacementTestTest, public testing::WithParamInterface<FrontChange> {};

TEST_P(PlacementFrontChanges, HeadlineAndDetailAgree) {
    const FrontChange& change = GetParam();
    // Set-up has already made the editor frontmost; these steps change that before the run starts
    // and takes its reference.
    for (const auto& pid : change.before)
        desktop.activate(pid);
    make();
    test->toggle();
    // Stops early if the run has already ended, which a start without a frontmost application may
    // cause. The changes after it then have no effect on the result.
    loop.runUntil([this] { return !ended.empty(); }, 9.0);
    for (const auto& pid : change.during)
        desktop.activate(pid);
    ASSERT_TRUE(runToEnd());
    // Headline and detail are taken from the same run, so one cannot report a switch while the
    // other denies it.
    EXPECT_EQ(headline(), change.headline);
    EXPECT_EQ(detail(), change.activation + " · Pointer still\nFirst frame and keyboard focus unverified.");
}

// Losing the front for a moment, or for good, keeps the result if the run began with an
// application. A run that began without one has nothing to compare with and fails even when the
// front stays empty.
INSTANTIATE_TEST_SUITE_P(
    Fronts, PlacementFrontChanges,
    testing::Values(
        // A window manager reports no active window for a moment between two windows of one process.
        FrontChange{"MomentWithoutActiveWindowBetweenTwoWindowsOfTheApp",
                    {},
                    {std::nullopt, editor},
                    "8/8 rows · Target detected",
                    "Same active app"},
        FrontChange{"DesktopFocusedWhileRowsFill",
                    {},
                    {std::nullopt},
                    "8/8 rows · Target detected",
                    "Same active app"},
        FrontChange{
            "AnotherAppWhileRowsFill", {}, {other}, "Active app changed", "Active app changed or unknown"},
        FrontChange{"NoFrontmostAppAtTheStart",
                    {std::nullopt},
                    {},
                    "Active app changed",
                    "Active app changed or unknown"},
        FrontChange{"NoFrontmostAppAtTheStartNorLater",
                    {std::nullopt},
                    {std::nullopt},
                    "Active app changed",
                    "Active app changed or unknown"}),
    [](const auto& info) { return info.param.name; });

TEST_F(PlacementTestTest, ActivationDetailNamesLumaroBeforeASwitch) {
    make();
    test->toggle();
    loop.runUntil([] { return false; }, 9.0);
    // Lumaro coming to the front also takes it from the editor, so both descriptions would fit;
    // the detail has to give the more specific one.
    desktop.activate(self);
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(detail(), "Lumaro activated · Pointer still\nFirst frame and keyboard focus unverified.");
}

TEST_F(PlacementTestTest, CancelDuringCountdownAsksToCheckTheTarget) {
    make();
    test->toggle();
    loop.runUntil([] { return false; }, 2.0);
    test->toggle();
    // The loop has not run since the second toggle, so the cancel must have reported its end
    // during that call.
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_TRUE(ended[0].cancelled);
    EXPECT_EQ(headline(), "Cancelled");
    EXPECT_EQ(detail(), "Check the target and retry.");
    // The probe is made only after the countdown, so there is nothing to close here.
    EXPECT_TRUE(probes.empty());
}

TEST_F(PlacementTestTest, ASecondFinishAndAnOlderTicketChangeNothing) {
    make();
    test->toggle();
    // Copied, because `route.current` is emptied when the run ends.
    const Route::Ticket first = *route.current;
    loop.runUntil([] { return false; }, 8.0);
    test->finish(first, "Cancelled", true);
    // The same ticket again: the first end has used it up, so neither the headline nor the number
    // of ends changes.
    test->finish(first, "Timed out", false);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(headline(), "Cancelled");

    test->toggle();
    ASSERT_TRUE(route.current);
    // The second run has its own ticket, so the old one must not end it.
    test->finish(first, "Display changed", false);
    EXPECT_TRUE(route.current);
    EXPECT_EQ(ended.size(), 1u);
}

TEST_F(PlacementTestTest, LateAnswersAndTheOldTimeLimitLeaveTheNextTestAlone) {
    // Each row answers a second late, so the cancel below finds a row in flight.
    prepare = [](FakeProbeState& p) { p.addDelay = 1; };
    make();
    test->toggle();
    // Row one is asked for at 7.05 and would answer at 8.05, so 7.5 lies between the two.
    loop.runUntil([] { return false; }, 7.5);
    ASSERT_EQ(probes.size(), 1u);
    test->toggle();
    ASSERT_EQ(ended.size(), 1u);
    // A row counts only once its answer has come, so the one in flight is not included.
    EXPECT_EQ(test->row(), 0);

    // The next test starts at once; the first one's late row answer and its 35 s guard come during it.
    prepare = [](FakeProbeState&) {};
    // The first probe's answer falls due about 0.55 seconds after this, within the second
    // countdown.
    const double second = loop.now();
    test->toggle();
    // `runToEnd` would return at once here, since the first run's end is already in the list.
    loop.runUntil([this] { return ended.size() > 1; }, 60);
    ASSERT_EQ(ended.size(), 2u);
    EXPECT_FALSE(ended[1].error);
    // The full length of an undisturbed run: the late answer neither shortened nor delayed it.
    EXPECT_NEAR(ended[1].at - second, 5.05 + 16 + 3, 1e-9);
    EXPECT_EQ(probes[0]->answered, 1);
    // The cancelled run's row was not added, even though its answer came later.
    EXPECT_TRUE(probes[0]->rows.empty());
    EXPECT_EQ(headline(), "8/8 rows · Target detected");
}

TEST_F(PlacementTestTest, NothingStartsWithOpenPreviewsOrWithoutAnAiDisplay) {
    make();
    previews = true;
    test->toggle();
    EXPECT_FALSE(route.current);
    // Open previews stop the toggle before it does anything, so neither the popover nor the
    // display is touched.
    EXPECT_EQ(popoverCloses, 0);
    EXPECT_TRUE(updates.empty());

    previews = false;
    // This id matches no monitor. The toggle gets further than before, closing the popover and
    // updating once, but no run is started.
    selected = "GONE";
    test->toggle();
    EXPECT_FALSE(route.current);
    EXPECT_EQ(popoverCloses, 1);
    EXPECT_EQ(updates.size(), 1u);
    // Long enough for a countdown and a whole run, had one been scheduled.
    loop.runFor(60);
    EXPECT_TRUE(ended.empty());
}

TEST_F(PlacementTestTest, ReadinessIsPolledUntilThePageAnswers) {
    prepare = [](FakeProbeState& p) {
        // Two answers of "not yet" and then "ready" cost three pauses of 0.05 seconds, so the run
        // ends at 24.15 instead of 24.05.
        p.ready = {ProbeAnswer::answer(false), ProbeAnswer::answer(false), ProbeAnswer::answer(true)};
    };
    make();
    const double start = loop.now();
    test->toggle();
    ASSERT_TRUE(runToEnd());
    EXPECT_NEAR(ended[0].at - start, 5 + 3 * 0.05 + 16 + 3, 1e-9);
    EXPECT_EQ(headline(), "8/8 rows · Target detected");
}

} // namespace
