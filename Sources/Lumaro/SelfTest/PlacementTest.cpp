// The window test's start, run, periodic inspection and finish with its headline and detail.
#include "SelfTest/PlacementTest.h"

#include "SelfTest/Pause.h"
#include "Uuid.h"

namespace lumaro {

namespace {

// Runs the window test as one coroutine on the main loop, from the countdown through the panel and
// its rows to a closing pause, while a timeout and a repeating inspection timer run beside it.
// toggle() puts a ticket into the route; completion, cancel, timeout and trouble each lead to
// finish(), where the first to arrive with the current ticket wins. finish() cancels the three
// tokens, so a coroutine that wakes later finds its own copy cancelled and leaves. After a
// suspension, members may therefore be used only once stopped() has returned false.
constexpr double timeLimit = 35;
constexpr double readinessPause = 0.05;
// 120 pauses of 0.05 s give the page at least 6 s to load, plus the time its answers take.
constexpr int readinessChecks = 120;
constexpr double inspection = 0.05;
constexpr const char* unable = "Unable to start";
constexpr const char* unableDe = "Start nicht möglich";

} // namespace

PlacementTest::PlacementTest(Route& route, MainLoop& loop, ObservationSources sources, ProbeMaker probes,
                             Host host, bool german, bool checking)
    : route_(route), loop_(loop), sources_(sources), probes_(std::move(probes)), host_(std::move(host)),
      german_(german), checking_(checking) {}

// Drops a running test without a result: finish() is not called, so the host hears nothing. Ending
// the lifetime makes queued callbacks and resumed coroutines return before they touch a member.
PlacementTest::~PlacementTest() {
    for (auto* token : {&work_, &timeout_, &timer_})
        if (*token)
            (*token)->cancel();
    life_.end();
}

void PlacementTest::toggle() {
    // Open previews block cancelling as well as starting.
    if (host_.previewsOpen())
        return;
    host_.closePopover();
    if (route_.current) {
        finish(*route_.current, text("Cancelled", "Abgebrochen"), true);
        return;
    }
    // Without a monitor no ticket is issued, and the previous result stays, since it is reset only
    // further down.
    const auto monitor = Monitor::resolve(host_.selected(), host_.screens());
    if (!monitor) {
        host_.update();
        return;
    }
    const Route::Ticket ticket{Uuid::random(), *monitor};
    route_.current = ticket;
    row_ = 0;
    result_.reset();
    countdown_ = checking_ ? 0 : 5;
    host_.update();

    const auto life = life_.token();
    timeout_ = Cancellation();
    // Counts from the toggle, so the countdown is included. The fixed pauses of a normal run add
    // up to 5 + 8 × 2 + 3 = 24 s, which leaves 11 s for loading the page and for its answers.
    loop_.after(timeLimit, [this, life, token = *timeout_, ticket] {
        if (!life.ended() && !token.cancelled())
            finish(ticket, text("Timed out", "Zeitlimit erreicht"), false);
    });
    // Started from the loop, as a task would be: a cancel that comes first means it never begins.
    work_ = Cancellation();
    loop_.post([this, life, token = *work_, ticket] {
        // QCoro starts the coroutine at once and lets it go on after the returned task is dropped,
        // so nothing has to hold it.
        if (!life.ended())
            run(ticket, token);
    });
}

// Ticket and token are taken by value because the coroutine frame outlives the callback that
// started it.
QCoro::Task<> PlacementTest::run(Route::Ticket ticket, Cancellation cancel) {
    const auto life = life_.token();
    if (stopped(this, life, ticket, cancel))
        co_return;
    // Each step reports whether the run goes on; one that ends it has already finished or failed it, and
    // after a false the test may be gone.
    if (!co_await countDown(ticket, cancel))
        co_return;
    if (!co_await showPanel(ticket, cancel))
        co_return;
    if (!co_await fillRows(ticket, cancel))
        co_return;
    // The filled table stays up for a while with the inspection still ticking, so trouble seen now
    // still fails the run.
    const Pause tail{loop_, checking_ ? 0.3 : 3.0};
    co_await tail;
    if (stopped(this, life, ticket, cancel))
        co_return;
    finish(ticket, std::nullopt, false);
}

bool PlacementTest::stopped(PlacementTest* test, const Lifetime::Token& life, const Route::Ticket& ticket,
                            const Cancellation& cancel) {
    // After every suspension: gone or cancelled ends the run; a cancel while the ticket still holds the
    // route finishes it, one that came with finish has nothing left to do. Static, as the test may be gone.
    if (life.ended())
        return true;
    if (!cancel.cancelled())
        return false;
    // finish() cancels the token and also releases the route, so a run woken afterwards finds
    // another ticket or none here and leaves the stored result alone.
    if (test->route_.current == ticket)
        test->finish(ticket, test->text("Cancelled", "Abgebrochen"), false);
    return true;
}

// From 5 the host is updated with 4, 3, 2, 1 and 0, a second apart. With 0, as in the self-check,
// it returns true without suspending.
QCoro::Task<bool> PlacementTest::countDown(Route::Ticket ticket, Cancellation cancel) {
    const auto life = life_.token();
    while (countdown_ > 0) {
        const Pause second{loop_, 1};
        co_await second;
        if (stopped(this, life, ticket, cancel))
            co_return false;
        // Must follow the stopped() check: after a cancel and a restart this member already
        // belongs to the newer run's countdown.
        --countdown_;
        host_.update();
    }
    co_return true;
}

QCoro::Task<bool> PlacementTest::showPanel(Route::Ticket ticket, Cancellation cancel) {
    const auto life = life_.token();
    const auto frame = ticket.display.panel();
    // Displays and popover may have changed during the countdown, so the start conditions are
    // tested before anything is created.
    if (route_.current != ticket || !route_.valid(ticket, host_.screens()) || !frame ||
        host_.popoverShown()) {
        fail(ticket, unable, unableDe);
        co_return false;
    }
    // Observing begins before the panel exists, so that its creation and loading fall within the
    // observed time.
    observation_ = std::make_unique<Observation>(sources_);
    observation_->begin();
    panel_ = probes_(*frame, german_);
    // No panel when the web module cannot be loaded: the page failed as surely as a broken one.
    if (!panel_) {
        fail(ticket, "WebKit error", "WebKit-Fehler");
        co_return false;
    }

    bool ready = false;
    for (int i = 0; i < readinessChecks && !ready; ++i) {
        const Pause pause{loop_, readinessPause};
        co_await pause;
        if (stopped(this, life, ticket, cancel))
            co_return false;
        auto asked = panel_->ready();
        const ProbeAnswer answer = co_await asked;
        // Has to come before the answer is read or panel_ is used again: finish() resets panel_,
        // and a panel that goes completes its pending script with a failure that is no page error.
        if (stopped(this, life, ticket, cancel))
            co_return false;
        if (answer.failed()) {
            fail(ticket, "WebKit error", "WebKit-Fehler");
            co_return false;
        }
        // False means still loading and leads to another try; only a failed evaluation ends the
        // wait early.
        ready = answer.value;
    }
    if (stopped(this, life, ticket, cancel))
        co_return false;
    if (!ready) {
        fail(ticket, unable, unableDe);
        co_return false;
    }
    const auto frontmost = sources_.apps.frontmost();
    // An unknown frontmost app passes this condition and is left to sameFront() below.
    if (!route_.valid(ticket, host_.screens()) || host_.popoverShown() ||
        !ticket.display.visible.contains(panel_->frame()) || (frontmost && *frontmost == sources_.self)) {
        fail(ticket, unable, unableDe);
        co_return false;
    }
    if (!observation_->sameFront(frontmost)) {
        fail(ticket, "Active app changed", "Aktive App gewechselt");
        co_return false;
    }
    // Tested while the panel is still hidden, so that one which would catch clicks never appears.
    if (!panel_->ignoresMouse()) {
        fail(ticket, "Unsafe window", "Fenster nicht sicher");
        co_return false;
    }
    panel_->orderFront();
    // Takes the first sample at once instead of 0.05 s later.
    inspect(ticket);
    // inspect() may just have finished the run. A timer armed after that would have missed the
    // cancelling in finish().
    if (route_.current != ticket)
        co_return false;
    timer_ = Cancellation();
    tick(ticket, *timer_);
    co_return true;
}

QCoro::Task<bool> PlacementTest::fillRows(Route::Ticket ticket, Cancellation cancel) {
    const auto life = life_.token();
    for (int n = 1; n <= 8; ++n) {
        const Pause pause{loop_, checking_ ? 0.16 : 2.0};
        co_await pause;
        if (stopped(this, life, ticket, cancel))
            co_return false;
        if (!route_.valid(ticket, host_.screens())) {
            fail(ticket, "Test interrupted", "Probe unterbrochen");
            co_return false;
        }
        auto filled = panel_->add(n);
        const ProbeAnswer answer = co_await filled;
        if (stopped(this, life, ticket, cancel))
            co_return false;
        if (answer.failed()) {
            fail(ticket, "WebKit error", "WebKit-Fehler");
            co_return false;
        }
        if (!answer.value) {
            fail(ticket, "Test interrupted", "Probe unterbrochen");
            co_return false;
        }
        // Set only after the row has read back correctly, so the headline counts confirmed rows: a
        // failure on row 4 leaves 3.
        row_ = n;
        host_.update();
        if (n == 8)
            break;
        // The self-check cancels its run after row 2 through the owner's menu, the way a user
        // would. Nothing here sets liveCancel, so runs go past row 2 once it has been set from
        // outside.
        if (checking_ && !liveCancel && n == 2) {
            host_.menuToggle();
            co_return false;
        }
    }
    co_return true;
}

// Each call arms one shot, and the next is armed only after the sample, so inspections never
// overlap.
void PlacementTest::tick(const Route::Ticket& ticket, const Cancellation& timer) {
    const auto life = life_.token();
    loop_.after(inspection, [this, life, ticket, timer] {
        if (life.ended() || timer.cancelled())
            return;
        inspect(ticket);
        // Reads the captured token rather than timer_, because inspect() may have finished the run
        // and thereby reset timer_.
        if (!timer.cancelled())
            tick(ticket, timer);
    });
}

void PlacementTest::inspect(const Route::Ticket& ticket) {
    if (route_.current != ticket || !panel_ || !observation_)
        return;
    if (!route_.valid(ticket, host_.screens())) {
        fail(ticket, "Display changed", "Bildschirm geändert");
        return;
    }
    // A page whose process ended shows nothing and answers nothing: the test ends now, not at its limit.
    if (!panel_->failure().empty()) {
        fail(ticket, "WebKit error", "WebKit-Fehler");
        return;
    }
    observation_->sample(*panel_, ticket.display);
    // The panel's own misbehaviour is named first, as taking the activation can also count as an
    // app switch. Pointer movement and sample gaps do not fail the run; they appear only in the
    // detail.
    if (observation_->wrongDisplay || observation_->panelKey || observation_->appActivated)
        fail(ticket, "Unexpected position or activation", "Position oder Aktivierung abweichend");
    else if (observation_->switched)
        fail(ticket, "Active app changed", "Aktive App gewechselt");
}

void PlacementTest::fail(const Route::Ticket& ticket, const char* en, const char* de) {
    finish(ticket, text(en, de), false);
}

void PlacementTest::finish(const Route::Ticket& ticket, std::optional<std::string> error, bool cancelled) {
    // Makes finishing idempotent per ticket: if timeout and inspection both report, the second
    // finds the route released and changes nothing.
    if (route_.current != ticket)
        return;
    // Cancelled before the panel goes, so that a coroutine woken by the panel's end already sees
    // the cancel. Resetting the optional drops just this member; the copies held elsewhere stay
    // cancelled.
    for (auto* token : {&timer_, &timeout_, &work_}) {
        if (*token)
            (*token)->cancel();
        token->reset();
    }
    if (panel_) {
        panel_->close();
        panel_.reset();
    }
    // Kept in a local until the function returns, because the detail and the pointer in Outcome
    // still need it. The host must not keep that pointer after the callback.
    const std::unique_ptr<Observation> seen = std::move(observation_);
    if (seen)
        seen->end();
    // Released before the host is called, so that its update already sees an idle test.
    route_.finish(ticket);
    countdown_ = 0;

    std::string headline;
    if (error) {
        headline = *error;
    } else {
        // A completed run reads "8/8 rows · Target detected" only if the panel's bounds were seen
        // at least once and never on a wrong display.
        const bool detected = seen && seen->firstBounds && !seen->wrongDisplay;
        headline = std::to_string(row_) + "/8 " + text("rows", "Zeilen") + " · " +
                   (detected ? text("Target detected", "Ziel erkannt")
                             : text("Target unverified", "Ziel ungeklärt"));
    }
    std::string detail;
    // Nothing was observed when the run ended in the countdown or at the first check in
    // showPanel(); the detail then just suggests a retry.
    if (seen) {
        if (seen->appActivated || seen->panelKey)
            detail = text("Lumaro activated", "Lumaro aktiv");
        else if (seen->switched)
            detail = text("Active app changed or unknown", "App gewechselt oder unklar");
        else
            detail = text("Same active app", "Aktive App gleich");
        detail += " · " + (seen->moved ? text("Pointer moved", "Zeiger bewegt")
                                       : text("Pointer still", "Zeiger ruhig"));
        detail += "\n";
        if (seen->initialGaps + seen->laterGaps > 0)
            detail += text("Sample gap. ", "Messlücke. ");
        detail +=
            text("First frame and keyboard focus unverified.", "Erstes Bild und Eingabefokus ungeklärt.");
    } else {
        detail = text("Check the target and retry.", "Ziel prüfen und erneut starten.");
    }
    result_ = {headline, detail};
    host_.update();
    host_.finished(Outcome{ticket, error, cancelled, seen.get(), row_});
}

} // namespace lumaro
