// The displays and menu self-checks over the real status item, popover, menu and window test.
#include "SelfTest/SelfCheck.h"

#include "Overview/DesktopLists.h"
#include "SelfTest/CheckText.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <set>

namespace lumaro {

// The start-up choice is kept here because the checks themselves store new choices, and reading it
// later would return one of theirs. Timers and the coroutine below work through this object, so it
// must outlive them.
SelfCheck::SelfCheck(std::unique_ptr<SelfCheckHost> host, std::optional<std::string> restored, Print print)
    : host_(std::move(host)), restored_(std::move(restored)), print_(std::move(print)) {}

void SelfCheck::printLine(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void SelfCheck::terminate() {
    // Quitting is only queued, so a timer or a second caller can still get here before the loop
    // ends. The flag keeps it to one quit request and also stops nextCheck().
    if (ended_)
        return;
    ended_ = true;
    // Queued, so that a check that ends during start-up still ends once the event loop runs.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
}

void SelfCheck::startDisplays() {
    queue_ = Display::connected(host_->displaySource());
    const bool restoredBuiltIn = std::ranges::any_of(
        queue_, [&](const Display& d) { return d.choice.builtin && restored_ && d.model.id == *restored_; });
    print_(std::string("restoredBuiltIn=") + CheckText::flag(restoredBuiltIn));
    const StatusItem* item = host_->statusItem();
    print_("connected=" + std::to_string(queue_.size()) +
           " statusItem=" + CheckText::flag(item && item->hasButton()));
    if (queue_.size() != 3)
        failed_ = true;
    nextCheck();
}

// Starts one run and returns; report() calls back here through a timer once the run has ended.
// With three displays and liveCancel off at first, the first display gets three runs: one
// cancelled at once, one expected to stop at row 2 and one full. The other two get a full run
// each, so the sixth call finds the queue empty and prints the totals.
void SelfCheck::nextCheck() {
    if (ended_)
        return;
    PlacementTest* test = host_->placement();
    // A missing window test takes the same way out as a finished queue; on the first call success
    // is then false, because checked_ is still 0.
    if (queue_.empty() || !test) {
        print_("completed=" + std::to_string(checked_) +
               " cancellation=" + CheckText::flag(attemptedCancel_) +
               " success=" + CheckText::flag(!failed_ && checked_ == 3 && attemptedCancel_));
        terminate();
        return;
    }
    const std::string id = queue_.front().model.id;
    host_->choose(id);
    if (host_->menu().selected != id) {
        print_("unavailable");
        terminate();
        return;
    }
    // The display leaves the queue only when its full run is about to start. Until liveCancel is
    // on, the next call takes the same display again.
    if (test->liveCancel)
        queue_.erase(queue_.begin());
    host_->toggle();
    if (!host_->busy()) {
        // The first run ends the check without a word; a later one must not leave it waiting forever.
        if (attemptedCancel_)
            print_("unavailable");
        terminate();
        return;
    }
    // The second toggle cancels the run just started. attemptedCancel_ is set in report(), not
    // here, so that report() can tell this cancellation from a later one.
    if (!attemptedCancel_)
        host_->toggle();
}

void SelfCheck::checkUserPath() {
    const auto connected = Display::connected(host_->displaySource());
    const auto builtin = std::ranges::find_if(connected, [](const Display& d) { return d.choice.builtin; });
    if (builtin == connected.end()) {
        print_("No built-in screen");
        terminate();
        return;
    }
    const std::string id = builtin->model.id;
    StatusItem* item = host_->statusItem();
    if (item && item->button())
        item->button()->click();
    else if (item)
        item->onPress();
    if (!host_->popoverShown() || !host_->hostedMenu()) {
        print_("Could not present menu");
        terminate();
        return;
    }
    host_->chooseInHostedMenu(id);
    const auto hosted = host_->hostedMenu();
    const Size size = hosted ? hosted->size : Size{-1, -1};
    print_(std::string("menu=") + CheckText::flag(host_->popoverShown()) + " selected=" +
           CheckText::flag(hosted && hosted->menu.selected == id) + " size=" + CheckText::size(size));
    host_->toggleInHostedMenu();
    const PlacementTest* test = host_->placement();
    print_(std::string("closed=") + CheckText::flag(!host_->popoverShown()) +
           " countdown=" + std::to_string(test ? test->countdown() : 0));
    // A run under way ends the check later, in the menuCheck branch of report(). Without one no
    // report would come, so the check has to end here.
    if (!host_->busy())
        terminate();
}

QCoro::Task<> SelfCheck::checkOverview() {
    const auto remembered = restored_;
    host_->openOverview();
    {
        auto first = host_->scanOverview();
        co_await first;
    }
    // A copy, to which screens and windows refer: the choices made below do not change it, so the
    // state is fetched again before it is compared.
    const SelfCheckHost::OverviewState seen = host_->overview();
    const auto& screens = seen.screens;
    const auto& windows = seen.windows;
    const auto count = [&](DeskWindow::State state) {
        return std::ranges::count_if(windows, [&](const DeskWindow& w) { return w.state == state; });
    };
    std::vector<int> counts;
    for (const DeskScreen& screen : screens)
        counts.push_back(static_cast<int>(std::ranges::count_if(windows, [&](const DeskWindow& w) {
            // Uncertain windows belong to no display's count and appear under other. Five windows
            // with one uncertain, three on the first display and one on the second give counts 3
            // and 1 and other=1.
            return w.state != DeskWindow::State::uncertain &&
                   DesktopLists::displayOf(w, screens) == screen.id;
        })));
    std::set<std::string> ids;
    for (const DeskWindow& w : windows)
        ids.insert(w.id);
    const bool unique = ids.size() == windows.size();
    // True only if the start-up choice is the last display, as this check leaves it at its end;
    // otherwise it is printed as false without failing the check.
    const bool restored = !screens.empty() && remembered && screens.back().id == *remembered;
    print_("screens=" + std::to_string(screens.size()) + " counts=" + CheckText::list(counts) +
           " visible=" + std::to_string(count(DeskWindow::State::visible)) +
           " other=" + std::to_string(count(DeskWindow::State::uncertain)) +
           " access=" + CheckText::flag(seen.scope != WindowAccess::none) +
           " unique=" + CheckText::flag(unique) + " restored=" + CheckText::flag(restored));

    const auto active = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
    bool overviewSelection = false;
    if (!screens.empty()) {
        // Building the hidden window must not have activated the application.
        bool ok = unique && !active();
        for (const DeskScreen& screen : screens) {
            if (!screen.available)
                continue;
            host_->chooseInOverview(screen.id);
            // Each choice must show up in the menu, the overview and the stored value. After one
            // mismatch ok stays false, though the remaining displays are still chosen.
            if (ok)
                ok = host_->menu().selected == screen.id && host_->overview().selected == screen.id &&
                     host_->storedChoice() == screen.id;
        }
        host_->choose(screens.front().id);
        overviewSelection = ok && host_->overview().selected == screens.front().id;
        // The next run finds the last display stored and reports it as restored.
        host_->chooseInOverview(screens.back().id);
    }
    const SelfCheckHost::OverviewState after = host_->overview();
    const int movable =
        static_cast<int>(std::ranges::count_if(after.windows, [](const DeskWindow& w) { return w.movable; }));
    const bool fallback = host_->modes().withoutAccess;
    if (fallback)
        overviewSelection = overviewSelection && after.scope == WindowAccess::none && movable == 0;
    print_("movable=" + std::to_string(movable) + " fallback=" + CheckText::flag(fallback) +
           " partial=" + CheckText::flag(!after.message.empty()));

    {
        auto second = host_->scanOverview();
        co_await second;
    }
    print_("overviewSelection=" + std::string(CheckText::flag(overviewSelection)) + " active=" +
           CheckText::flag(active()) + " secondSnapshot=" + std::to_string(host_->overview().windows.size()));
    terminate();
}

void SelfCheck::report(const PlacementTest::Outcome& outcome) {
    // A run may end without an observation; the helpers below then print false and 0 instead of
    // reading through null.
    const Observation* seen = outcome.observation;
    const auto first = seen ? seen->firstBounds : std::nullopt;
    const auto flag = [seen](bool Observation::*field) { return CheckText::flag(seen && seen->*field); };
    const auto count = [seen](int Observation::*field) { return std::to_string(seen ? seen->*field : 0); };

    if (host_->modes().menuCheck) {
        const SelfCheckHost::MenuState menu = host_->menu();
        print_("normal rows=" + std::to_string(outcome.row) + " menu=" + menu.headline +
               " detail=" + menu.detail + " first=" + CheckText::optionalRect(first) + " samples=" +
               count(&Observation::samples) + " appActivated=" + flag(&Observation::appActivated) +
               " key=" + flag(&Observation::panelKey) + " changed=" + flag(&Observation::switched) +
               " moved=" + flag(&Observation::moved) + " initialGaps=" + count(&Observation::initialGaps) +
               " laterGaps=" + count(&Observation::laterGaps));
        terminate();
        return;
    }
    PlacementTest* test = host_->placement();
    if (!host_->modes().checking || !test)
        return;

    const bool detected = seen && seen->firstBounds && !seen->wrongDisplay;
    bool ok = false;
    // The cases follow the order of the runs: the immediate cancellation passes as it is, the
    // second must have been detected and stop at row 2, and a full run must reach row 8 with no
    // switch, activation, key panel or later gap. A cancelled full run fails because liveCancel is
    // on by then.
    if (outcome.cancelled && !attemptedCancel_)
        ok = true;
    else if (outcome.cancelled)
        ok = !test->liveCancel && detected && outcome.row == 2 && !seen->switched;
    else
        ok = !outcome.error && detected && outcome.row == 8 && !seen->switched && !seen->panelKey &&
             !seen->appActivated && seen->laterGaps == 0;

    print_("target=" + CheckText::rect(outcome.ticket.display.visible) +
           " first=" + CheckText::optionalRect(first) + " rows=" + std::to_string(outcome.row) +
           " samples=" + count(&Observation::samples) + " initialGaps=" + count(&Observation::initialGaps) +
           " laterGaps=" + count(&Observation::laterGaps) +
           " appActivated=" + flag(&Observation::appActivated) + " key=" + flag(&Observation::panelKey) +
           " changed=" + flag(&Observation::switched) + " moved=" + flag(&Observation::moved) +
           " cancelled=" + CheckText::flag(outcome.cancelled) + " ok=" + CheckText::flag(ok) +
           " error=" + (outcome.error ? *outcome.error : "-"));

    // The state moves on only after ok has been worked out from the old values. checked_ counts
    // full runs whether or not they passed; failed_ carries the verdict.
    if (!outcome.cancelled || attemptedCancel_) {
        if (test->liveCancel) {
            ++checked_;
        } else {
            test->liveCancel = true;
            // An uncancelled run at this stage can still satisfy the full-run rules, so ok alone
            // would not catch that the expected cancellation is missing.
            if (!outcome.cancelled)
                failed_ = true;
        }
    } else {
        attemptedCancel_ = true;
    }
    if (!ok)
        failed_ = true;
    host_->eventLoop().after(0.3, [this] { nextCheck(); });
}

} // namespace lumaro
