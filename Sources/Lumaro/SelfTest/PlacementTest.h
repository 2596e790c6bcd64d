// The window test: after a countdown it shows the probe panel on the AI display, fills its rows, watches
// the user's focus and pointer and the panel's real frame, and stops at the first sign of trouble.
#pragma once

#include "Inventory/Cancellation.h"
#include "Lifetime.h"
#include "MainLoop.h"
#include "Monitor.h"
#include "Rect.h"
#include "Route.h"
#include "SelfTest/Observation.h"
#include "SelfTest/ObservationSources.h"
#include "SelfTest/Probe.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumaro {

/// Main thread only. The route belongs to the owner; this test holds its ticket while it runs.
class PlacementTest {
public:
    /// How one run ended, for the self-check reports.
    struct Outcome {
        const Route::Ticket& ticket;
        const std::optional<std::string>& error;
        bool cancelled;
        /// Nothing when the run ended before it began observing.
        const Observation* observation;
        int row;
    };

    /// What the test asks of its owner.
    struct Host {
        std::function<std::vector<Monitor>()> screens = [] { return std::vector<Monitor>{}; };
        std::function<std::optional<std::string>()> selected = [] { return std::optional<std::string>{}; };
        std::function<bool()> previewsOpen = [] { return false; };
        std::function<bool()> popoverShown = [] { return false; };
        std::function<void()> closePopover = [] {};
        /// Shows the countdown and the rows in the status item and refreshes the menu.
        std::function<void()> update = [] {};
        /// The toggle action of a freshly built menu.
        std::function<void()> menuToggle = [] {};
        /// Called once per run, after the result is stored.
        std::function<void(const Outcome&)> finished = [](const Outcome&) {};
    };

    using ProbeMaker = std::function<Probe::Owner(const Rect& frame, bool german)>;

    /// `checking` gives the short timings of the displays self-check. Everything passed in must outlive
    /// the test.
    PlacementTest(Route& route, MainLoop& loop, ObservationSources sources, ProbeMaker probes, Host host,
                  bool german, bool checking);
    ~PlacementTest();
    PlacementTest(const PlacementTest&) = delete;
    PlacementTest& operator=(const PlacementTest&) = delete;

    /// Starts a test when none runs, cancels the running one otherwise.
    void toggle();
    /// One sample and verdict for the running ticket.
    void inspect(const Route::Ticket& ticket);
    /// Ends the run of `ticket` if it is still the current one: tears everything down and composes the
    /// result. `error` absent means the test completed.
    void finish(const Route::Ticket& ticket, std::optional<std::string> error, bool cancelled);

    int row() const { return row_; }
    int countdown() const { return countdown_; }
    const std::optional<std::pair<std::string, std::string>>& result() const { return result_; }
    bool checking() const { return checking_; }
    /// A new AI-display choice drops the last outcome.
    void clearResult() { result_.reset(); }
    /// The live cancellation of the displays self-check has been done.
    bool liveCancel = false;

    /// The probe of the running test, for tests.
    const Probe* panel() const { return panel_.get(); }
    const Observation* observation() const { return observation_.get(); }

private:
    QCoro::Task<> run(Route::Ticket ticket, Cancellation cancel);
    /// Whether the run must end here; a cancelled run that still holds the route is finished.
    static bool stopped(PlacementTest* test, const Lifetime::Token& life, const Route::Ticket& ticket,
                        const Cancellation& cancel);
    QCoro::Task<bool> countDown(Route::Ticket ticket, Cancellation cancel);
    QCoro::Task<bool> showPanel(Route::Ticket ticket, Cancellation cancel);
    QCoro::Task<bool> fillRows(Route::Ticket ticket, Cancellation cancel);
    void tick(const Route::Ticket& ticket, const Cancellation& timer);
    void fail(const Route::Ticket& ticket, const char* en, const char* de);
    std::string text(const char* en, const char* de) const { return german_ ? de : en; }

    Route& route_;
    MainLoop& loop_;
    ObservationSources sources_;
    ProbeMaker probes_;
    Host host_;
    const bool german_;
    const bool checking_;

    std::optional<Cancellation> work_;
    std::optional<Cancellation> timeout_;
    std::optional<Cancellation> timer_;
    Probe::Owner panel_;
    std::unique_ptr<Observation> observation_;
    std::optional<std::pair<std::string, std::string>> result_;
    int row_ = 0;
    int countdown_ = 0;
    /// Expires with the test, so that late timers and resumed runs leave it alone.
    Lifetime life_;
};

} // namespace lumaro
