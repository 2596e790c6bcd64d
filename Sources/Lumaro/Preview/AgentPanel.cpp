// The click-through preview panel: window flags and attributes that keep focus
// and clicks elsewhere.
#include "Preview/AgentPanel.h"

#include "Preview/AgentPreview.h"
#include "Qt/ClickThrough.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <xcb/xcb.h>

#include <cmath>
#include <utility>

namespace lumaro {

AgentPanel::AgentPanel(const DisplaySource& displays, const Rect& frame) : displays_(displays) {
    clickThrough(*this);
    // The panel is in no task list or switcher: the application's icon, some 140 KB sent to the X server
    // with each new window, would only hold up its first drawing.
    QPixmap none(1, 1);
    none.fill(Qt::transparent);
    setWindowIcon(QIcon(none));
    reveal_.setSingleShot(true);
    reveal_.setInterval(firstDrawing);
    connect(&reveal_, &QTimer::timeout, this, &AgentPanel::reveal);
    setFrame(frame);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

AgentPanel::~AgentPanel() = default;

void AgentPanel::setContent(const AgentRequest& request, bool german) {
    // The new content takes the panel's size before it replaces the old, and both happen in one turn: the
    // panel paints once, with the new content only.
    auto* next = new AgentPreview(request, german, this);
    next->setAttribute(Qt::WA_TransparentForMouseEvents);
    next->setGeometry(rect());
    // The old content goes as a whole; a web view stops loading with it.
    delete content_;
    content_ = next;
    // A page draws nothing into a hidden view, and a new panel would show an empty page until it does: the
    // panel shows off the screens and comes to its place once the page has drawn (or waited long enough).
    QWidget* site = next->findChild<QWidget*>(QStringLiteral("site"));
    if ((!isVisible() || waiting_) && site && site->metaObject()->indexOfSignal("drawn()") >= 0) {
        waiting_ = true;
        connect(site, SIGNAL(drawn()), this, SLOT(reveal()));
        reveal_.start();
        place();
    }
    if (isVisible())
        next->show();
}

void AgentPanel::reveal() {
    if (!std::exchange(waiting_, false))
        return;
    reveal_.stop();
    place();
    raise();
}

void AgentPanel::place() {
    QRect at = place_;
    if (waiting_)
        at.moveLeft(QGuiApplication::primaryScreen()->virtualGeometry().right() + 1);
    setGeometry(at);
}

void AgentPanel::setFrame(const Rect& frame) {
    const Rect window = displays_.windowFrame(frame);
    place_ = QRect(static_cast<int>(std::floor(window.x)), static_cast<int>(std::floor(window.y)),
                   static_cast<int>(std::round(window.width)), static_cast<int>(std::round(window.height)));
    place();
}

Rect AgentPanel::frame() const {
    const QRect g = place_;
    return displays_.globalFrame({double(g.x()), double(g.y()), double(g.width()), double(g.height())});
}

void AgentPanel::orderFront() {
    if (!isVisible()) {
        show();
        paintOnce();
    }
    raise();
}

void AgentPanel::paintOnce() {
    // Showing posts a later repaint of every widget shown, and the window is painted when it is mapped
    // already: one full paint of the panel, whichever comes first, replaces them.
    update();
    QCoreApplication::removePostedEvents(this, QEvent::UpdateLater);
    for (QWidget* child : findChildren<QWidget*>())
        QCoreApplication::removePostedEvents(child, QEvent::UpdateLater);
    // The X server reports the new window's exposures after the map, and the toolkit would send the
    // exposed area to it a second time once the first paint has sent all of it.
    unpainted_ = true;
    if (QWindow* window = windowHandle())
        window->installEventFilter(this);
}

bool AgentPanel::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (!unpainted_ || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    return (event->response_type & 0x7f) == XCB_EXPOSE &&
           reinterpret_cast<const xcb_expose_event_t*>(event)->window == internalWinId();
}

bool AgentPanel::eventFilter(QObject* watched, QEvent* event) {
    // The toolkit's own exposure at the mapping paints the whole panel, right after this.
    if (watched == windowHandle() && event->type() == QEvent::Expose)
        unpainted_ = false;
    return false;
}

bool AgentPanel::event(QEvent* event) {
    if (event->type() == QEvent::UpdateRequest || event->type() == QEvent::Paint ||
        event->type() == QEvent::Hide)
        unpainted_ = false;
    return QWidget::event(event);
}

bool AgentPanel::visible() const {
    return isVisible() && !waiting_;
}

bool AgentPanel::ignoresMouse() const {
    return testAttribute(Qt::WA_TransparentForMouseEvents) &&
           windowFlags().testFlag(Qt::WindowTransparentForInput);
}

bool AgentPanel::canShow(const AgentRequest& request) const {
    // A window made for drawing without GL is made again by the toolkit when a web view joins it.
    return request.operation != AgentRequest::Operation::web || !windowHandle() ||
           windowHandle()->surfaceType() != QSurface::RasterSurface;
}

void AgentPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (content_)
        content_->setGeometry(rect());
    setMask(AgentPreview::outline(size()));
}

AgentPanel::Factory::Factory(const DisplaySource& displays) : displays_(displays) {
    release_.setSingleShot(true);
    release_.setInterval(hold);
    QObject::connect(&release_, &QTimer::timeout, &release_, [this] { parked_.reset(); });
}

AgentPanel::Factory::~Factory() = default;

std::unique_ptr<PreviewPanel> AgentPanel::Factory::make(const Rect& frame) {
    release_.stop();
    if (std::unique_ptr<AgentPanel> panel = std::move(parked_)) {
        panel->setFrame(frame);
        return panel;
    }
    return std::make_unique<AgentPanel>(displays_, frame);
}

void AgentPanel::Factory::park(std::unique_ptr<PreviewPanel> panel) {
    auto* mine = dynamic_cast<AgentPanel*>(panel.get());
    if (!mine)
        return;
    mine->hide();
    mine->reveal_.stop();
    mine->waiting_ = false;
    // A web view stops loading with its content.
    delete mine->content_;
    panel.release();
    parked_.reset(mine);
    release_.start();
}

} // namespace lumaro
