// The app-access window: discovery, the access request and its poll, and the app-file actions.
#include "Setup/AccessWindow.h"

#include "Setup/AccessSetup.h"
#include "Widgets/NewWindow.h"
#include "WindowAccess.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLayout>

namespace lumaro {

// Builds the window and its model together on the first `show` and gives the model callbacks that
// lead back here. Window activation, poll passes and file actions rescan through `refresh`, which
// edits the model when the scan differs. A submitted request is recorded in the model, missing
// apps are registered, then the request is sent and a poll of timed rescans starts. Timers are
// cancelled through shared flags, because a callback already queued in the loop holds its own copy
// of the pointer. Closing sets both flags and drops window and model, so later calls find null
// pointers and return.
AccessWindow::AccessWindow(bool german, Scan scan, Send send, const AccessServices& services, MainLoop& loop,
                           QObject* parent)
    : QObject(parent), german(german), scan(std::move(scan)), send(std::move(send)), services(services),
      loop(loop) {}

// Deletes at once instead of deferring. The window goes first because its view holds a reference
// to the model.
AccessWindow::~AccessWindow() {
    if (poll)
        *poll = true;
    if (copyReset)
        *copyReset = true;
    delete window_;
    delete model_;
}

void AccessWindow::show(bool verify) {
    if (window_) {
        if (model_)
            refresh();
        if (verify)
            return;
    } else {
        auto* model = new SetupModel(scan());
        model_ = model;
        // The callbacks are stored in the model, whose deletion is deferred on close, so they hold
        // a guarded pointer and do nothing once this object is gone.
        QPointer<AccessWindow> self(this);
        model->refresh = [self] {
            if (self)
                self->refresh();
        };
        model->request = [self] {
            if (self)
                self->submit();
        };
        // Opens the pane even once the window has gone; only the flag needs the model.
        QPointer<SetupModel> weakModel(model);
        // A plain pointer, so the callback depends on neither this object nor the window; the
        // services outlive both.
        DesktopShell* shell = &services.shell;
        model->settings = [weakModel, shell] {
            const bool opened = shell->openSettings(WindowAccess::settingsURL);
            if (weakModel)
                weakModel->setIssue(!opened);
        };
        model->copyPath = [self](SetupApp app) {
            if (self)
                self->locate(app, true);
        };
        model->reveal = [self](SetupApp app) {
            if (self)
                self->locate(app, false);
        };
        model->close = [self] {
            if (!self || !self->window_)
                return;
            // A window never shown gets no close event from the window system.
            if (self->window_->isVisible())
                self->window_->close();
            else
                self->windowWillClose();
        };

        QWidget* window = NewWindow::framed(
            "accessWindow", QString::fromUtf8(german ? "Lumaro – App-Zugriff" : "Lumaro – App access"),
            Qt::WindowMaximizeButtonHint);
        window->layout()->addWidget(new AccessSetup(*model, german, services.system.version(), window));
        window->setMinimumSize(610, 420);
        window->resize(610, 592);
        NewWindow::centre(*window);
        // The user's close and the window's activation reach this object through this filter
        // alone.
        window->installEventFilter(this);
        window_ = window;
        if (verify)
            return;
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

// Events are observed, not consumed: the base class returns false, so the window still handles
// them itself.
bool AccessWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        if (event->type() == QEvent::WindowActivate)
            windowDidBecomeKey();
        else if (event->type() == QEvent::Close)
            windowWillClose();
    }
    return QObject::eventFilter(watched, event);
}

void AccessWindow::windowDidBecomeKey() {
    refresh();
}

void AccessWindow::windowWillClose() {
    if (poll)
        *poll = true;
    if (copyReset)
        *copyReset = true;
    // The close may come from a control of the window: both go once it has returned.
    if (model_)
        model_->deleteLater();
    // Cleared now, while the object itself waits for the event loop, so a rescan or action
    // arriving in between finds no model and returns.
    model_ = nullptr;
    if (window_) {
        // Removed before hiding, so no further event of the dying window leads back into this
        // method.
        window_->removeEventFilter(this);
        window_->hide();
        window_->deleteLater();
    }
    window_ = nullptr;
}

void AccessWindow::refresh() {
    if (!model_)
        return;
    const AccessSnapshot next = scan();
    // An unchanged scan leaves the model alone, so the view is not rebuilt.
    if (next == model_->selection.snapshot)
        return;
    model_->edit([&](SetupSelection& s) { s.refresh(next); });
}

// `recorded` stays unset when the selection does not call back. Then nothing is registered or
// sent, and a poll already running goes on.
void AccessWindow::submit() {
    if (!model_)
        return;
    const AccessSnapshot current = scan();
    std::optional<std::vector<std::string>> recorded;
    model_->edit([&](SetupSelection& s) {
        s.submit(current, [&](const std::vector<std::string>& ids) { recorded = ids; });
    });
    if (!recorded || recorded->empty())
        return;
    // Results of earlier actions are cleared by plain assignment, and the registration result
    // joins them before the single `publish` below.
    model_->issue = false;
    model_->copied.reset();
    model_->registrationFailed = false;
    LaunchServices& launch = services.launch;
    bool failed = false;
    model_->selection.snapshot.registerMissing(
        *recorded, [&](std::string_view id) { return !launch.applications(id).empty(); },
        [&](const std::filesystem::path& bundle) {
            // One refused bundle is enough; a later success does not clear the flag.
            if (!launch.registerApplication(bundle))
                failed = true;
        });
    model_->registrationFailed = failed;
    model_->publish();
    send(*recorded);

    // A queued pass of the older poll keeps the old flag, now true, and stops there; the new poll
    // gets a flag of its own.
    if (poll)
        *poll = true;
    poll = std::make_shared<bool>(false);
    pollPass(poll, 0);
}

// Each pass queues the next. Pass 0 rescans after about 1 second, pass 29 after about 30, and the
// call with 30 returns at once.
void AccessWindow::pollPass(std::shared_ptr<bool> cancelled, int pass) {
    if (pass >= pollPasses)
        return;
    QPointer<AccessWindow> self(this);
    loop.after(pollInterval, [self, cancelled, pass] {
        if (*cancelled || !self)
            return;
        if (!self->window_ || !self->window_->isVisible())
            return;
        // Rescans before looking at the requests, so one settled by this very scan queues no
        // further pass.
        self->refresh();
        if (!self->model_ || self->model_->selection.requested.empty())
            return;
        self->pollPass(cancelled, pass + 1);
    });
}

void AccessWindow::locate(SetupApp app, bool copy) {
    if (!model_)
        return;
    const auto& before = model_->selection.snapshot.locations;
    const auto found = before.find(app);
    // Copied by value, because `refresh` may replace the snapshot that `before` and `found` refer
    // to.
    const std::optional<std::filesystem::path> remembered =
        found == before.end() ? std::nullopt : std::optional(found->second);
    refresh();
    if (!model_)
        return;
    const auto files = model_->selection.files();
    const auto& after = model_->selection.snapshot.locations;
    const auto now = after.find(app);
    // A file that moved or vanished since the list was drawn is never copied or revealed.
    if (std::ranges::find(files, app) == files.end() || now == after.end() || !remembered ||
        now->second != *remembered) {
        model_->setIssue(true);
        return;
    }
    const std::filesystem::path bundle = now->second;
    model_->issue = false;
    if (!copy) {
        model_->publish();
        services.shell.reveal(bundle);
        return;
    }
    if (!services.shell.copyText(bundle.string())) {
        model_->setIssue(true);
        return;
    }
    model_->setCopied(app);
    // Copying at 0 s and again at 1.5 s: the first timer fires at 2 s, finds its flag set and
    // leaves the mark, and the second clears it at 3.5 s.
    if (copyReset)
        *copyReset = true;
    copyReset = std::make_shared<bool>(false);
    QPointer<SetupModel> weakModel(model_);
    loop.after(copiedFor, [weakModel, cancelled = copyReset] {
        if (*cancelled || !weakModel)
            return;
        weakModel->setCopied(std::nullopt);
    });
}

} // namespace lumaro
