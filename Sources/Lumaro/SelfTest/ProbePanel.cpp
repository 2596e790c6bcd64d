// The probe panel: window flags that keep focus and clicks elsewhere, the probe page and its two scripts.
#include "SelfTest/ProbePanel.h"

#include "Qt/ClickThrough.h"
#include "SelfTest/CheckText.h"
#include "Theme/TokensColors.h"
#include "Widgets/HeapTrim.h"

#include <QColor>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPainterPath>
#include <QRegion>
#include <QVariantMap>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWindow>

#include <cmath>
#include <coroutine>
#include <cstdio>

namespace lumaro {

namespace {

// Shows the window whose table the placement test fills, and turns scripts on its web page into
// awaitable answers. ready() and add() go through evaluate(), which registers a Pending, starts
// the script and suspends until the page's callback, a lost page process or the panel's destructor
// completes it. An error text marks a script that could not be evaluated, while an unexpected
// value is a plain false. The HTML, the fill script and the two acceptors depend on each other:
// eight .row elements, each with a b element whose text becomes n × 17.
constexpr double cornerRadius = 20;

bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// The unused int gives both acceptors the signature evaluate() expects.
bool eightRows(const QVariant& v, int) {
    return isNumber(v) && v.toDouble() == 8;
}

// The fill script returns element text, so a string is required: for row 3 "51" passes, the number
// 51 does not.
bool rowValue(const QVariant& v, int n) {
    return v.typeId() == QMetaType::QString && v.toString().toStdString() == std::to_string(n * 17);
}

} // namespace

/// One script evaluation in flight. It completes exactly once: by the page's answer or by the panel going.
struct ProbePanel::Pending {
    bool done = false;
    QVariant result;
    std::string error;
    // Empty until evaluate() suspends. A script completed before that sets done, and the awaiter
    // then does not suspend at all.
    std::coroutine_handle<> waiter;

    // Set result or error before calling this. The resumption is queued on the application object
    // rather than the panel, because Qt discards calls queued for a destroyed object and the
    // coroutine would then never wake.
    void complete() {
        done = true;
        // Resumed from the event loop, never from inside the page's callback or the panel's destructor.
        if (auto h = waiter)
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
    }

    struct Wait {
        // Shared ownership keeps the state alive for the waiting coroutine after the panel and its
        // list are gone.
        std::shared_ptr<Pending> p;
        bool await_ready() const noexcept { return p->done; }
        void await_suspend(std::coroutine_handle<> h) const noexcept { p->waiter = h; }
        void await_resume() const noexcept {}
    };
};

ProbePanel::ProbePanel(const Rect& rect, bool german, const DisplaySource& displays,
                       const WindowServer* server)
    : displays_(displays), server_(server), profile_(new QWebEngineProfile(this)), browser_(nullptr) {
    // A profile without a storage name is off the record: the page writes nothing to disk.
    browser_ = new QWebEngineView(this);
    // As a child of the view, the page is destroyed with it, which the destructor relies on.
    auto* web = new QWebEnginePage(profile_, browser_);
    browser_->setPage(web);
    // An X server without a compositor draws nothing where a page is transparent, so the page's corners
    // take the ground colour and the panel's mask rounds them off.
    const auto [r, g, b] = TokensColors::ground.eightBitRGB();
    web->setBackgroundColor(QColor(r, g, b));
    browser_->setAttribute(Qt::WA_TransparentForMouseEvents);
    browser_->setFocusPolicy(Qt::NoFocus);

    clickThrough(*this);

    const Rect window = displays_.windowFrame(rect);
    // floor() keeps positions left of or above the origin consistent: -0.5 becomes -1, where a
    // bare cast would give 0. Sizes are rounded, so 480.6 becomes 481.
    setGeometry(static_cast<int>(std::floor(window.x)), static_cast<int>(std::floor(window.y)),
                static_cast<int>(std::round(window.width)), static_cast<int>(std::round(window.height)));
    // Qt holds back the resize event of a hidden widget until it is shown, so the view is sized
    // here for the page to lay out correctly while loading.
    browser_->setGeometry(0, 0, width(), height());
    // The native window exists from the start, so the window server can be asked about it before it shows.
    winId();

    // Connected before setHtml(), so that no load signal is missed. loading_ starts as true, which
    // makes ready() answer false even before the first signal.
    connect(web, &QWebEnginePage::loadStarted, this, [this] { loading_ = true; });
    // A failed load clears the flag too; the row count in ready() then decides whether the page is
    // usable.
    connect(web, &QWebEnginePage::loadFinished, this, [this] { loading_ = false; });
    connect(web, &QWebEnginePage::renderProcessTerminated, this, [this] { lost(); });
    browser_->setHtml(QString::fromStdString(page(german)), QUrl());
}

ProbePanel::~ProbePanel() {
    // Comes before the view is deleted: destroying a page can still call outstanding script
    // callbacks with an empty value, and these must find their Pending already done.
    abandon("The probe page closed.");
    // The page goes before its profile.
    delete browser_;
    delete profile_;
    HeapTrim::soon();
}

// The text must not be empty, since evaluate() recognises a failure by it. complete() only queues
// the resumption, so no coroutine can change pending_ during this loop.
void ProbePanel::abandon(const std::string& why) {
    for (const auto& p : pending_)
        if (!p->done) {
            p->error = why;
            p->complete();
        }
}

void ProbePanel::lost() {
    // Never cleared again, so later scripts fail at once and the test's next inspection sees the
    // loss.
    failure_ = "The probe page's process ended.";
    abandon(failure_);
}

QCoro::Task<ProbeAnswer> ProbePanel::ready() {
    if (!failure_.empty())
        co_return ProbeAnswer::failure(failure_);
    if (loading_)
        co_return ProbeAnswer::answer(false);
    // Any count other than 8 is an answer of false, not a failure, so the caller can ask again.
    auto counted = evaluate("document.querySelectorAll('.row').length", eightRows, 0);
    co_return co_await counted;
}

// The range of n is not tested here. With 9 the script would index a missing row, throw, and come
// back as a failure through the wrapper.
QCoro::Task<ProbeAnswer> ProbePanel::add(int n) {
    auto filled = evaluate(fillScript(n), rowValue, n);
    co_return co_await filled;
}

// The script must be a single expression, because it is placed in parentheses as the value of an
// object literal; fillScript() therefore returns an immediately called function.
QCoro::Task<ProbeAnswer> ProbePanel::evaluate(std::string script, bool (*accept)(const QVariant&, int),
                                              int n) {
    if (!failure_.empty())
        co_return ProbeAnswer::failure(failure_);
    // Keeps the list from growing with each readiness check. Entries still needed by a coroutine
    // survive through its own pointer.
    std::erase_if(pending_, [](const std::shared_ptr<Pending>& p) { return p->done; });
    auto pending = std::make_shared<Pending>();
    pending_.push_back(pending);
    // A thrown error and an undefined result both arrive as an empty value; the wrapper tells them apart.
    const std::string wrapped = "(function(){try{return {ok:true,value:(" + script +
                                ")};}catch(e){return {ok:false,error:String(e)};}})()";
    browser_->page()->runJavaScript(QString::fromStdString(wrapped), [pending](const QVariant& v) {
        // The first completion wins: an answer arriving after abandon() must not resume the
        // coroutine a second time.
        if (pending->done)
            return;
        pending->result = v;
        pending->complete();
    });
    // A named awaiter: it lives in the frame across the suspension.
    const Pending::Wait wait{pending};
    co_await wait;
    // From here on only locals: the panel may be gone.
    if (!pending->error.empty())
        co_return ProbeAnswer::failure(pending->error);
    // The wrapper yields an object whether the script succeeds or throws, so any other type means
    // that it did not run to an end.
    if (pending->result.typeId() != QMetaType::QVariantMap)
        co_return ProbeAnswer::failure("The probe page gave no answer.");
    const QVariantMap map = pending->result.toMap();
    if (!map.value("ok").toBool()) {
        const std::string error = map.value("error").toString().toStdString();
        co_return ProbeAnswer::failure(error.empty() ? "The probe page's script failed." : error);
    }
    // accept is a plain function without access to the panel, so it can be called even when the
    // panel has gone.
    co_return ProbeAnswer::answer(accept(map.value("value"), n));
}

void ProbePanel::orderFront() {
    show();
    raise();
}

// A script still in flight is completed only when the deferred deletion runs the destructor, not
// by close().
void ProbePanel::dispose() {
    deleteLater();
}

void ProbePanel::close() {
    hide();
    browser_->stop();
    // Qualified, because a bare close() would call this override again without end.
    QWidget::close();
}

Rect ProbePanel::frame() const {
    const QRect g = geometry();
    return displays_.globalFrame({double(g.x()), double(g.y()), double(g.width()), double(g.height())});
}

bool ProbePanel::ignoresMouse() const {
    // Both Qt flags are required. With a window server given, its word counts as well, and a
    // missing answer from it is taken as no.
    const bool flags = testAttribute(Qt::WA_TransparentForMouseEvents) &&
                       windowFlags().testFlag(Qt::WindowTransparentForInput);
    if (!flags || !server_)
        return flags;
    return server_->clickThrough(windowNumber()).value_or(false);
}

int64_t ProbePanel::windowNumber() const {
    // winId() would create a native window as a side effect; internalWinId() only reads the
    // existing one.
    return testAttribute(Qt::WA_WState_Created) ? static_cast<int64_t>(internalWinId()) : 0;
}

bool ProbePanel::key() const {
    const QWindow* handle = windowHandle();
    // The null test matters: with no focus window in the application, two null pointers would
    // compare equal and report focus.
    return isActiveWindow() || (handle && handle == QGuiApplication::focusWindow());
}

void ProbePanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    browser_->setGeometry(0, 0, width(), height());
    // The mask has to be rebuilt for each size. Its radius of 20 matches the page body's
    // border-radius, so the accent border follows the cut.
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

std::string ProbePanel::hex(const SrgbColor& color) {
    const auto [r, g, b] = color.eightBitRGB();
    // Exactly "#", six digits and the terminating zero: 255, 128, 0 gives "#ff8000".
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", r, g, b);
    return text;
}

// For row 3 it writes 51 into the b element, sets the bar to 3 × 12.5 = 37.5 percent and the
// counter to "3 / 8". The return value is read back from the element, so it shows what the page
// really holds.
std::string ProbePanel::fillScript(int n) {
    const std::string row = std::to_string(n);
    return "(() => { const row = document.querySelectorAll('.row')[" + row +
           " - 1]; row.querySelector('b').textContent = String(" + row +
           " * 17); row.querySelector('i').style.width = '" + CheckText::number(n * 12.5) +
           "%'; document.getElementById('count').textContent = '" + row +
           " / 8'; return row.querySelector('b').textContent; })()";
}

std::string ProbePanel::page(bool german) {
    const std::string ground = hex(TokensColors::ground);
    const std::string surface = hex(TokensColors::surface);
    const std::string ink = hex(TokensColors::ink);
    const std::string muted = hex(TokensColors::inkMuted);
    const std::string accent = hex(TokensColors::accent);
    // The policy blocks the page's own scripts and outside loads; 'unsafe-inline' is needed for
    // the style block below.
    std::string html = std::string("<!doctype html><html lang=\"") + (german ? "de" : "en") +
                       "\"><meta charset=\"utf-8\">"
                       "<meta http-equiv=\"Content-Security-Policy\" "
                       "content=\"default-src 'none'; style-src 'unsafe-inline'\">";
    html += "<style>"
            "*{box-sizing:border-box}"
            "body{margin:0;height:100vh;display:flex;flex-direction:column;padding:26px 30px 22px;"
            "font:15px -apple-system,system-ui,sans-serif;color:" +
            ink + ";background:" + ground + ";border-radius:20px;border:1px solid " + accent +
            ";overflow:hidden}"
            "header,footer,.row{display:flex;align-items:center;justify-content:space-between}"
            "header{font-weight:600;color:" +
            accent +
            "}"
            "h1{font-size:27px;letter-spacing:-.7px;margin:17px 0 12px}"
            "article{flex:1;display:grid;grid-template-rows:repeat(8,1fr);background:" +
            surface +
            ";border-radius:14px;padding:0 16px}"
            ".row{color:" +
            muted +
            ";font-variant-numeric:tabular-nums}"
            ".row+.row{border-top:1px solid " +
            ground +
            "}"
            ".row span{width:90px}"
            ".row em{height:6px;flex:1;border-radius:4px;overflow:hidden;background:" +
            ground +
            "}"
            ".row i{display:block;background:" +
            accent +
            ";height:100%;border-radius:4px;width:0}"
            "b{text-align:right;width:70px;color:" +
            accent +
            ";font-size:17px}"
            "footer{margin-top:16px;font-size:13px;color:" +
            muted + "}</style>";
    html += std::string("<header>Lumaro <span>") + (german ? "Lokale WebKit-Probe" : "Local WebKit test") +
            "</span></header>";
    html += std::string("<h1>") + (german ? "Tabelle ausfüllen" : "Fill the table") + "</h1><article>";
    // The dash stands in each value cell until its row is filled. The number of rows is repeated
    // in the grid template, eightRows(), the counter text and the test's loop, which must change
    // together.
    for (int n = 1; n <= 8; ++n)
        html +=
            "<div class=\"row\"><span>" + std::to_string(n) + " × 17</span><em><i></i></em><b>–</b></div>";
    html += std::string("</article><footer><span>") +
            (german ? "Du kannst weiterschreiben." : "You can keep typing.") +
            "</span><strong id=\"count\">0 / 8</strong></footer></html>";
    return html;
}

} // namespace lumaro
