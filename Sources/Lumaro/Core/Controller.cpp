// The application's delegate: its state, start-up, the AI-display choice, the status item and dispatch.
#include "Core/Controller.h"

#include "Bridge/StatusReply.h"
#include "Core/ControllerCheckHost.h"
#include "HomeFolder.h"
#include "Menu/MenuView.h"
#include "Menu/StatusLine.h"
#include "Posix/Language.h"
#include "Posix/OwnBundle.h"
#include "Posix/StaleProfiles.h"
#include "Posix/SystemLog.h"
#include "Posix/TemporaryFolder.h"
#include "Preview/WebViews.h"
#include "Setup/BetaSetup.h"
#include "Widgets/NewWindow.h"

#include <QCoreApplication>
#include <QLayout>
#include <QMetaObject>

#include <nlohmann/json.hpp>

#include <algorithm>

#include <unistd.h>

namespace lumaro {

namespace {

// The parameters are taken by value because they live in the coroutine frame: `reply` is still
// there when the awaited answer arrives, long after `answer` has returned. `answer` drops the
// returned task, and the coroutine runs on without it.
QCoro::Task<> answerLater(QPointer<Controller> controller, AgentRequest request, std::int32_t peer,
                          AgentBridge::Reply reply) {
    reply(co_await controller->dispatch(std::move(request), peer));
}

/// Runs a request through the controller and hands the reply back to the socket server. A status is made
/// at once: it needs no coroutine frame of its own.
void answer(QPointer<Controller> controller, AgentRequest request, std::int32_t peer,
            AgentBridge::Reply reply) {
    if (!controller)
        return;
    if (request.operation == AgentRequest::Operation::status)
        reply(controller->status(request, peer));
    else
        answerLater(controller, std::move(request), peer, std::move(reply));
}

} // namespace

// The parameter `arguments` has been moved from by the time the switches are parsed, hence
// `this->arguments`. Members are initialised in the order the class declares them, so `arguments`
// must be declared before `switches`, and `switches` before `defaults`, which reads the suite from
// it.
Controller::Controller(std::vector<std::string> arguments, DisplaySource& displays,
                       std::optional<InstanceLock> lock, const AccessTrust& trust,
                       const SystemVersionSource& system, std::optional<DesktopServices> desktop,
                       QObject* parent)
    : QObject(parent), arguments(std::move(arguments)), switches(Switches::parse(this->arguments)),
      defaults(std::make_unique<Defaults>(switches.suite())), displays(displays), lock(std::move(lock)),
      trust(trust), system(system), desktop(std::move(desktop)), agentWindows(displays),
      bridgeCheck(switches.bridgeCheck), owner(Uuid::random()), german(Language::german()),
      overviewCheck(switches.overviewCheck), checking(switches.checking), menuCheck(switches.menuCheck) {
    beta = std::make_unique<SetupModelBeta>(mainLoop);
    // The window services are passed as a pointer into the member `desktop`, or null without one.
    // `desktop` must therefore not be reset or replaced while `native` exists.
    native = std::make_unique<NativeWindows>(
        this->desktop ? &*this->desktop : nullptr, mainLoop,
        NativeServices{launcher, *bundleReader, applications, runner, OwnBundle::resources()});
    // Without desktop services there is no placement test, so every other method checks
    // `placementTest` for null before using it.
    if (this->desktop) {
        const ObservationSources sources{
            this->desktop->apps,           this->desktop->pointer, this->desktop->windows, displays, keys,
            static_cast<int32_t>(getpid())};
        const WindowServer* server = &this->desktop->windows;
        PlacementTest::ProbeMaker probes = [&displays, server](const Rect& frame, bool inGerman) {
            return Probe::Owner(WebViews::probe(frame, inGerman, displays, server));
        };
        // The host callbacks hold a guarded pointer and fall back to a neutral answer once the
        // controller is gone: no screens, no selection, false, or no action.
        QPointer<Controller> self(this);
        PlacementTest::Host host;
        host.screens = [self] { return self ? self->screens() : std::vector<Monitor>{}; };
        host.selected = [self] { return self ? self->selected : std::nullopt; };
        host.previewsOpen = [self] { return self && self->agentWindows.count() > 0; };
        host.popoverShown = [self] { return self && self->pop.shown(); };
        host.closePopover = [self] {
            if (self)
                self->pop.close();
        };
        host.update = [self] {
            if (self)
                self->update();
        };
        host.menuToggle = [self] {
            if (self)
                self->menu().toggle();
        };
        host.finished = [self](const PlacementTest::Outcome& outcome) {
            if (self && self->selfCheck)
                self->selfCheck->report(outcome);
        };
        placementTest = std::make_unique<PlacementTest>(route, mainLoop, sources, std::move(probes),
                                                        std::move(host), german, checking);
    }
}

// Runs the termination steps for the case that the application never announced its end; if it did,
// the `terminated` flag turns this call into a no-op.
Controller::~Controller() {
    applicationWillTerminate();
    // A top-level window has no parent to take it along; its view needs the setup model, which goes next.
    delete setupWindow.data();
}

// The order matters: the stored choice and the pause flag are read before display changes are
// observed, so `changed` works with the real selection. A self-check leaves early, without the
// native routing, the bridge, the removal of stale profiles or the first-launch mark.
void Controller::applicationDidFinishLaunching() {
    QPointer<Controller> self(this);
    item = std::make_unique<StatusItem>();
    item->onPress = [self] {
        if (self)
            self->showMenu();
    };
    // The stored id is taken as it is, even if no such display is connected now.
    // `watchDestination` resolves it against the connected displays on each call, so the choice
    // takes effect again when its display returns.
    selected = preferences()->string(key);
    routingPaused = preferences()->flag("pauseRouting");
    const auto restored = selected;
    displays.onChange([self] {
        if (self)
            self->changed();
    });
    workspace().model.choose = [self](const std::string& id) {
        if (self)
            self->select(id);
    };

    if (switches.selfCheck()) {
        startSelfCheck(restored);
        return;
    }
    StaleProfiles::remove(TemporaryFolder::current());
    routeNative();
    agentWindows.onCountChange = [self] {
        if (self)
            self->update();
    };
    // Replaces the restored choice in memory only; the preferences keep the user's display. It has
    // to happen before the bridge starts, so that the first request already sees this selection.
    if (bridgeCheck)
        chooseBuiltIn();
    startBridge();
    if (switches.marksFirstLaunch())
        markFirstLaunch();
}

void Controller::routeNative() {
    QPointer<Controller> self(this);
    // Worked out again on each call, so a display that was unplugged, or a busy controller, shows
    // up as no target at the next check.
    native->target = [self]() -> std::optional<Rect> {
        const auto destination = self ? self->watchDestination() : std::nullopt;
        return destination ? std::optional<Rect>(destination->area) : std::nullopt;
    };
    // Gives the chosen id unresolved: it can still name a display while `target` already yields
    // nothing.
    native->displayID = [self]() -> std::optional<std::string> {
        return self ? self->selected : std::nullopt;
    };
    if (!native->watch)
        return;
    // Only the watcher respects the pause. `target` above ignores `routingPaused`, so pausing
    // automatic routing does not take the target away from agent requests.
    native->watch->destination = [self]() -> std::optional<WatchDestination> {
        if (!self || self->routingPaused)
            return std::nullopt;
        return self->watchDestination();
    };
    if (switches.runsWatcher())
        native->watch->restart();
}

// Leaves nothing selected when the `missing` switch is set or no built-in display is connected,
// whatever the preferences held.
void Controller::chooseBuiltIn() {
    selected.reset();
    if (switches.missing)
        return;
    const auto connected = Display::connected(displays);
    const auto builtin = std::ranges::find_if(connected, [](const Display& d) { return d.choice.builtin; });
    if (builtin != connected.end())
        selected = builtin->model.id;
}

// Without the instance lock no bridge is attempted. `bridge` then stays null, which leads to the
// log entry below and to `bridgeMissing` in the status line.
void Controller::startBridge() {
    int error = 0;
    if (lock) {
        QPointer<Controller> self(this);
        AgentBridge::Handler handle = [self](AgentRequest request, std::int32_t peer,
                                             AgentBridge::Reply reply) {
            answer(self, std::move(request), peer, std::move(reply));
        };
        // A queued call runs the job from the event loop of the application object's thread, never
        // inside `post` itself, whichever thread calls it.
        AgentBridge::Post post = [](std::function<void()> job) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(job), Qt::QueuedConnection);
        };
        AgentBridge::Options options{bridgeCheck};
        bridge = AgentBridge::start(*lock, options, std::move(handle), std::move(post), error);
    }
    if (!bridge)
        SystemLog::error(unavailableLog);
    // The connector started us for the socket alone: without it we would run on unseen.
    if (!bridge && switches.agentLaunch)
        mainLoop.post([] { QCoreApplication::exit(1); });
}

// The flag is stored before asking whether the window may open. A first launch that must not show
// it still counts as the first, and later launches will not open it either.
void Controller::markFirstLaunch() {
    Defaults* store = preferences();
    if (store->flag("launchedBefore"))
        return;
    store->set("launchedBefore", true);
    if (switches.mayOpenFirstRunWindow())
        showSetup();
}

void Controller::startSelfCheck(const std::optional<std::string>& restored) {
    QPointer<Controller> self(this);
    selfCheck = std::make_unique<SelfCheck>(std::make_unique<ControllerCheckHost>(*this), restored,
                                            SelfCheck::printLine);
    // The overview and menu checks wait for the event loop, the latter for half a second, while
    // the display check starts within this call. The posted jobs test `self` again because the
    // controller may be gone by then.
    if (overviewCheck)
        mainLoop.post([self] {
            if (self)
                self->selfCheck->checkOverview();
        });
    else if (menuCheck)
        mainLoop.after(0.5, [self] {
            if (self)
                self->selfCheck->checkUserPath();
        });
    else
        selfCheck->startDisplays();
}

void Controller::applicationWillTerminate() {
    if (terminated)
        return;
    terminated = true;
    native->shutdown();
    pop.close();
    bridge.reset();
}

bool Controller::applicationShouldHandleReopen() {
    if (switches.selfCheck() || busy())
        return true;
    pop.close();
    workspace().sync(selected, busy());
    workspace().show(false);
    return true;
}

// Routing relies on the order of the enumerators: `safari` and everything after it goes to
// `native`, everything before it stays here. A new operation must be placed on the right side of
// `safari`.
QCoro::Task<nlohmann::json> Controller::dispatch(AgentRequest request, std::int32_t peer) {
    if (request.operation >= AgentRequest::Operation::safari) {
        // The native operation may outlast us; its answer is dropped by the caller then.
        co_return co_await native->open(std::move(request), peer, bridgeCheck);
    }
    // Requests from the socket get their status in `answer`; this branch serves direct callers of
    // `dispatch`.
    if (request.operation == AgentRequest::Operation::status)
        co_return status(request, peer);
    co_return agentWindows.handle(request, selected, busy(), german, bridgeCheck);
}

nlohmann::json Controller::status(const AgentRequest& request, std::int32_t peer) {
    // Resolved once for both halves of the reply.
    const auto display = Display::resolve(selected, Display::connected(displays));
    nlohmann::json reply = agentWindows.handle(request, display, busy(), german, bridgeCheck);
    const auto destination = watchDestination(display);
    const auto area = destination ? std::optional<Rect>(destination->area) : std::nullopt;
    StatusReply::add(reply, native->status(request, peer, bridgeCheck, area), !routingPaused);
    return reply;
}

std::vector<Monitor> Controller::screens() const {
    return Display::models(Display::connected(displays));
}

std::optional<WatchDestination> Controller::watchDestination() const {
    return watchDestination(Display::resolve(selected, Display::connected(displays)));
}

// Yields nothing while busy, which stops the watcher and the agents' target together. The area
// comes from the visible part of the display, reduced by 12, and not from its full frame.
std::optional<WatchDestination> Controller::watchDestination(const std::optional<Display>& display) const {
    if (busy() || !display)
        return std::nullopt;
    return WatchDestination{display->model.id, displays.desktopFrame(display->frame),
                            displays.desktopFrame(display->model.visible).inset(12)};
}

// Ignored while busy, and an id that matches no connected display changes nothing.
void Controller::select(const std::string& id) {
    if (busy())
        return;
    if (!Monitor::resolve(id, screens()))
        return;
    // Only a real change drops the agent windows and restarts the watcher. Choosing "A" while "A"
    // is selected skips this block but still saves the id, clears the last placement result and
    // refreshes the views.
    if (!selected || *selected != id) {
        agentWindows.reset();
        if (native->watch && switches.runsWatcher())
            native->watch->restart();
    }
    selected = id;
    if (!checking)
        preferences()->set(key, id);
    if (placementTest)
        placementTest->clearResult();
    update();
}

MenuContent Controller::menu() {
    const auto connected = Display::connected(displays);
    const auto models = Display::models(connected);

    MenuContent content;
    content.german = german;
    content.displays = menuRows(connected, models);
    content.selected = selected;
    content.busy = busy();
    const StatusLine status = statusLine(models);
    content.headline = status.headline;
    content.detail = status.detail;
    content.agents = static_cast<int>(agentWindows.count());
    content.automatic = !routingPaused;
    content.scope = WindowAccess::current(arguments, trust, system);
    connectMenu(content);
    return content;
}

// `connected` and `models` must run in parallel. A row keeps its choice only if looking up its id
// in `models` leads back to its own index; otherwise it is listed as unavailable under an id made
// from that index, such as "invalid-2" for the third display, so that row ids do not clash.
std::vector<TargetChoice> Controller::menuRows(const std::vector<Display>& connected,
                                               const std::vector<Monitor>& models) const {
    std::vector<TargetChoice> rows;
    for (std::size_t i = 0; i < connected.size(); ++i) {
        const Display& d = connected[i];
        if (Monitor::find(d.model.id, models) == i)
            rows.push_back(d.choice);
        else
            rows.push_back({"invalid-" + std::to_string(i), d.choice.label,
                            german ? "Nicht verfügbar" : "Unavailable", d.choice.builtin, false});
    }
    return rows;
}

StatusLine Controller::statusLine(const std::vector<Monitor>& models) const {
    StatusLine::State state;
    state.bridgeMissing = !bridge && switches.runsBridge();
    state.agents = agentWindows.count();
    // `chosen` and `resolves` together tell three cases apart: no choice, a choice whose display
    // is missing, and a usable choice.
    state.chosen = selected.has_value();
    state.resolves = Monitor::resolve(selected, models).has_value();
    state.busy = busy();
    if (placementTest) {
        state.countdown = placementTest->countdown();
        state.row = placementTest->row();
        state.result = placementTest->result();
    }
    return StatusLine::of(state, german);
}

void Controller::connectMenu(MenuContent& content) {
    QPointer<Controller> self(this);
    content.choose = [self](const std::string& id) {
        if (self)
            self->select(id);
    };
    content.toggle = [self] {
        if (self)
            self->toggle();
    };
    content.quit = [self] {
        // A running placement test is finished as cancelled before the application quits.
        if (self && self->placementTest && self->route.current)
            self->placementTest->finish(*self->route.current, self->german ? "Abgebrochen" : "Cancelled",
                                        true);
        QCoreApplication::quit();
    };
    content.overview = [self] {
        if (!self)
            return;
        self->pop.close();
        self->workspace().sync(self->selected, self->busy());
        self->workspace().show(self->overviewCheck);
    };
    content.dismissAgents = [self] {
        if (self)
            self->agentWindows.reset();
    };
    content.changeAutomatic = [self](bool on) {
        if (!self)
            return;
        // The new state must be set before the restart, because the watcher's destination callback
        // reads it. The preference holds the opposite of the switch: turning automatic off stores
        // `pauseRouting` as true.
        self->routingPaused = !on;
        self->preferences()->set("pauseRouting", !on);
        if (self->native->watch && self->switches.runsWatcher())
            self->native->watch->restart();
        self->update();
    };
    content.grant = [self] {
        if (!self)
            return;
        self->pop.close();
        self->workspace().model.permission();
    };
    content.setup = [self] {
        if (self)
            self->showSetup();
    };
}

// Built on first use, which launch triggers by setting `model.choose`. `update` reads `workspace_`
// directly so that a refresh never creates it.
Workspace& Controller::workspace() {
    if (!workspace_) {
        workspace_ = std::make_unique<Workspace>(german, displays, desktop ? &*desktop : nullptr, mainLoop);
        QPointer<Controller> self(this);
        workspace_->showAccess = [self] {
            if (self)
                self->showAccess();
        };
    }
    return *workspace_;
}

void Controller::showMenu() {
    if (pop.shown()) {
        pop.close();
        return;
    }
    pop.show(new MenuView(menu()), item ? item->anchor() : QRect());
}

// The common refresh after any state change. It touches only the parts that exist or are showing,
// and an open popover gets a whole new view because `MenuContent` is a snapshot.
void Controller::update() {
    if (setupWindow && setupWindow->isVisible())
        fillSetup();
    if (workspace_)
        workspace_->sync(selected, busy());
    if (item)
        item->setTitle(QString::fromStdString(
            StatusLine::buttonTitle(busy(), placementTest ? placementTest->countdown() : 0,
                                    placementTest ? placementTest->row() : 0)));
    if (pop.shown())
        pop.replace(new MenuView(menu()));
}

void Controller::fillSetup() {
    const MenuContent rows = menu();
    beta->displays = rows.displays;
    // A chosen display that is absent or unavailable is shown as no selection, while `selected`
    // itself keeps the id.
    const bool listed = selected && std::ranges::any_of(rows.displays, [this](const TargetChoice& c) {
                            return c.available && c.id == *selected;
                        });
    beta->selected = listed ? selected : std::nullopt;
    beta->publish();
}

void Controller::showSetup() {
    pop.close();
    // `update` skips a hidden setup window, so its model may be out of date and is filled again
    // before showing.
    fillSetup();
    QPointer<Controller> self(this);
    beta->choose = [self](const std::string& id) {
        if (self)
            self->select(id);
    };
    beta->access = [self] {
        if (self)
            self->workspace().model.permission();
    };
    beta->configure({}, true);
    if (!setupWindow) {
        QWidget* window = NewWindow::framed(
            "setupWindow", QString::fromUtf8(german ? "Lumaro – Agenten" : "Lumaro – Agents"),
            Qt::WindowMinMaxButtonsHint);
        window->layout()->addWidget(new BetaSetup(*beta, german, window));
        window->setMinimumSize(550, 500);
        window->resize(590, 590);
        NewWindow::centre(*window);
        setupWindow = window;
    }
    setupWindow->show();
    setupWindow->raise();
    setupWindow->activateWindow();
}

void Controller::showAccess() {
    if (!accessWindow) {
        // The lambdas refer to the member `access` itself, not to this local name, so they stay
        // valid after the return for as long as `access` exists.
        const AccessServices& services = access;
        accessWindow = std::make_unique<AccessWindow>(
            german, [&services] { return services.discover(); },
            [&services](const std::vector<std::string>& ids) { services.prompt(ids); }, services, mainLoop);
    }
    accessWindow->show(false);
}

// `selected` is left alone when its display disappears; the agent windows are validated against no
// display instead. A placement test whose route no longer fits the screens ends here.
void Controller::changed() {
    agentWindows.validate(Monitor::resolve(selected, screens()));
    if (placementTest && route.current && !route.valid(*route.current, screens()))
        placementTest->finish(*route.current, german ? "Bildschirm geändert" : "Display changed", false);
    update();
}

void Controller::toggle() {
    if (placementTest)
        placementTest->toggle();
    else
        update();
}

} // namespace lumaro
