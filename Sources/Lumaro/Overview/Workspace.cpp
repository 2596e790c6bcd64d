// The overview controller: displays into the model, the 2-second scan loop, moves and closing.
#include "Overview/Workspace.h"

#include "Core/Display.h"
#include "Overview/Overview.h"
#include "Overview/OverviewText.h"
#include "Overview/ScreenArrangement.h"
#include "Qt/Defaults.h"
#include "Widgets/NewWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <qcoro/qcorosignal.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>

namespace lumaro {

namespace {

/// The icon's pixels as an image; a null image when they do not fill its size.
QImage image(const IconImage& icon) {
    if (icon.width <= 0 || icon.height <= 0 ||
        icon.argb.size() != static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height))
        return {};
    QImage picture(icon.width, icon.height, QImage::Format_ARGB32);
    for (int y = 0; y < icon.height; ++y)
        std::copy_n(icon.argb.data() + static_cast<std::size_t>(y) * icon.width, icon.width,
                    reinterpret_cast<std::uint32_t*>(picture.scanLine(y)));
    return picture;
}

/// The standard defaults suite, where the window's frame is kept.
Defaults standard() {
    return Defaults(LUMARO_APP_IDENTIFIER);
}

} // namespace

Workspace::Workspace(bool german, DisplaySource& displays, DesktopServices* desktop, MainLoop& loop,
                     QObject* parent)
    : QObject(parent), displays_(displays), desktop_(desktop), loop_(loop), german_(german) {
    if (desktop_)
        inventory_ = std::make_unique<Inventory>(*desktop_, loop_);
    QPointer<Workspace> self(this);
    model.refresh = [self] {
        if (self)
            self->refresh();
    };
    model.move = [self](const DeskWindow& window, const std::string& display) {
        if (self)
            self->move(window, display);
    };
    model.permission = [self] {
        if (self)
            self->showAccess();
    };
}

Workspace::~Workspace() {
    open_.cancel();
    if (poll_)
        poll_->cancel();
    if (oneShot_)
        oneShot_->cancel();
    if (window_)
        delete window_.data();
}

void Workspace::sync(const std::optional<std::string>& selected, bool busy) {
    model.setSelected(selected);
    model.setBusy(busy);
    std::vector<ScreenArrangement::Entry> entries;
    for (const Display& d : Display::connected(displays_))
        entries.push_back({d.model, d.frame, d.choice.label, d.choice.builtin});
    model.setScreens(ScreenArrangement::arrange(entries, displays_.top()));
}

void Workspace::show(bool verify) {
    if (!window_) {
        auto* view = new Overview(model, german_);
        auto* window = new OverviewWindow(view);
        window->setWindowTitle("Lumaro");
        window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                               Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
        window->setMinimumSize(890, 704);
        window->resize(1120, 770);
        NewWindow::centre(*window);
        QPointer<Workspace> self(this);
        window->willClose = [self] {
            if (self)
                self->windowWillClose();
        };
        verifyBuilt_ = verify;
        if (!verify) {
            window->framed = [self] {
                if (self)
                    self->saveFrame();
            };
        }
        window_ = window;
        view_ = view;
        if (!verify)
            restoreFrame();
        if (verify)
            return;
    } else if (verify) {
        return;
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
    watch();
}

void Workspace::saveFrame() {
    if (!window_ || verifyBuilt_)
        return;
    const QRect frame = window_->geometry();
    standard().set(frameKey, QString("%1 %2 %3 %4")
                                 .arg(frame.x())
                                 .arg(frame.y())
                                 .arg(frame.width())
                                 .arg(frame.height())
                                 .toStdString());
}

void Workspace::restoreFrame() {
    if (!window_)
        return;
    const auto saved = standard().string(frameKey);
    if (!saved)
        return;
    const QStringList parts = QString::fromStdString(*saved).split(' ');
    if (parts.size() != 4)
        return;
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].toInt(&ok);
        if (!ok)
            return;
    }
    const QRect frame(values[0], values[1], values[2], values[3]);
    // A frame that no longer meets any screen would leave the window out of reach.
    bool reachable = false;
    for (QScreen* screen : QGuiApplication::screens())
        reachable = reachable || screen->availableGeometry().intersects(frame);
    if (!reachable || frame.width() < 890 || frame.height() < 704)
        return;
    window_->setGeometry(frame);
}

void Workspace::watch() {
    if (poll_)
        poll_->cancel();
    poll_ = Cancellation();
    tick(*poll_);
}

void Workspace::tick(Cancellation poll) {
    if (poll.cancelled())
        return;
    const auto alive = alive_.token();
    QPointer<Workspace> self(this);
    auto next = [self, alive, poll] {
        if (alive.ended() || !self || poll.cancelled())
            return;
        self->loop_.after(interval, [self, alive, poll] {
            if (!alive.ended() && self)
                self->tick(poll);
        });
    };
    // A minimised or hidden overview is not scanned.
    if (window_ && window_->isVisible() && !window_->isMinimized() && !model.loading())
        scanFor(poll, next);
    else
        next();
}

QCoro::Task<> Workspace::scan() {
    if (model.loading())
        co_return;
    auto finished = std::make_shared<bool>(false);
    QPointer<Workspace> self(this);
    scanFor(Cancellation(), [self, finished] {
        *finished = true;
        if (self)
            Q_EMIT self->scanned();
    });
    if (*finished)
        co_return;
    // Scans run one at a time, so the next report is this one's. Bounded: every application costs at most
    // its messaging time-outs.
    co_await qCoro(this, &Workspace::scanned, std::chrono::seconds(30));
}

void Workspace::scanFor(Cancellation token, std::function<void()> done) {
    if (model.loading() || token.cancelled()) {
        done();
        return;
    }
    model.setLoading(true);
    if (!inventory_) {
        apply(Snapshot{}, {});
        done();
        return;
    }
    const Cancellation open = open_;
    const auto alive = alive_.token();
    QPointer<Workspace> self(this);
    // Our own windows are left out by process: on Linux hardly any app has a bundle identifier.
    const auto own = static_cast<std::int32_t>(getpid());
    inventory_->scanRunning(own, token, [self, alive, open, token, done](Snapshot snapshot) {
        if (alive.ended() || !self)
            return;
        if (token.cancelled() || open.cancelled()) {
            self->model.setLoading(false);
            done();
            return;
        }
        const std::vector<std::int32_t> missing = self->missingIcons(snapshot);
        if (missing.empty()) {
            self->apply(snapshot, {});
            done();
            return;
        }
        // The rows' edge on this screen's pixels; the map's smaller tiles scale the same image down. Read on
        // the worker: an app's icon can be large, and a thousand windows have many apps.
        const int edge = static_cast<int>(std::ceil(Overview::rowIcon * qApp->devicePixelRatio()));
        self->inventory_->icons(
            missing, edge,
            [self, alive, open, token, done, snapshot](std::map<std::int32_t, IconImage> icons) {
                if (alive.ended() || !self)
                    return;
                if (token.cancelled() || open.cancelled()) {
                    self->model.setLoading(false);
                    done();
                    return;
                }
                self->apply(snapshot, icons);
                done();
            });
    });
}

std::vector<std::int32_t> Workspace::missingIcons(const Snapshot& snapshot) const {
    // Icons are kept from the last scan; a process without one is asked again next time.
    std::vector<std::int32_t> missing;
    for (const DeskWindow& w : snapshot.windows)
        if (!model.icons.contains(w.pid) && std::find(missing.begin(), missing.end(), w.pid) == missing.end())
            missing.push_back(w.pid);
    return missing;
}

void Workspace::apply(const Snapshot& snapshot, const std::map<std::int32_t, IconImage>& fetched) {
    // Icons of the processes that own listed windows: the kept ones and those just read.
    std::map<std::int32_t, QImage> icons;
    for (const DeskWindow& w : snapshot.windows) {
        if (icons.contains(w.pid))
            continue;
        if (const auto found = model.icons.find(w.pid); found != model.icons.end())
            icons.emplace(w.pid, found->second);
        else if (const auto read = fetched.find(w.pid); read != fetched.end())
            if (QImage picture = image(read->second); !picture.isNull())
                icons.emplace(w.pid, std::move(picture));
    }
    model.icons = std::move(icons);
    model.setScope(snapshot.access);
    if (model.windows() != snapshot.windows)
        model.setWindows(snapshot.windows);
    const std::string notice = OverviewText{german_}.incomplete();
    if (model.message().empty() || model.message() == notice)
        model.setMessage(snapshot.incomplete ? notice : std::string());
    model.setLoading(false);
}

void Workspace::refresh() {
    if (model.loading())
        return;
    model.setMessage({});
    oneShot_ = Cancellation();
    scanFor(*oneShot_, [] {});
}

void Workspace::move(const DeskWindow& window, const std::string& display) {
    const auto target = Display::resolve(display, Display::connected(displays_));
    if (!target)
        return;
    const Rect into = displays_.desktopFrame(target->model.visible);
    oneShot_ = Cancellation();
    const Cancellation token = *oneShot_;
    const Cancellation open = open_;
    if (!inventory_)
        return;
    const auto alive = alive_.token();
    QPointer<Workspace> self(this);
    inventory_->move(window, into, token, [self, alive, token, open](bool moved) {
        if (alive.ended() || !self || token.cancelled() || open.cancelled())
            return;
        self->model.setMessage(moved ? std::string() : OverviewText{self->german_}.notConfirmed());
        self->scanFor(token, [] {});
    });
}

void Workspace::windowWillClose() {
    if (poll_)
        poll_->cancel();
    if (oneShot_)
        oneShot_->cancel();
    // Every task started while the window was open ends with it, not only the stored ones.
    open_.cancel();
    open_ = Cancellation();
    model.setWindows({});
    model.setMessage({});
    model.icons.clear();
    if (window_)
        window_->deleteLater();
    window_ = nullptr;
    view_ = nullptr;
    // A move needs a fresh scan after this.
    if (inventory_)
        inventory_->clear();
    // The rows and the scan's records of a large desktop would leave their pages with the allocator; given
    // back once the window is gone.
    loop_.after(1.0, [] { malloc_trim(0); });
}

} // namespace lumaro
