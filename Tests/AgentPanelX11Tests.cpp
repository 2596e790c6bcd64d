// Preview panels on a real X server: inside the AI display, focus stays where it was, clicks go through.
#include "Preview/AgentPanel.h"
#include "Preview/AgentPreview.h"
#include "Preview/AgentWindows.h"
#include "Qt/QtDisplaySource.h"
#include "Qt/WebEngineSetup.h"
#include "Support/BehindWindow.h"
#include "Support/LocalHttpServer.h"
#include "Support/XTool.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPlatformSurfaceEvent>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace lumaro;
using lumaro::test::BehindWindow;
using lumaro::test::XTool;

namespace {

/// The panel that holds a web page, shown or waiting for its page.
AgentPanel* webPanel() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* panel = dynamic_cast<AgentPanel*>(widget);
            panel && panel->isVisible() && panel->content() && panel->content()->findChild<QWidget*>("site"))
            return panel;
    return nullptr;
}

/// A text preview titled "Preview" for a new session.
AgentRequest textRequest(const std::string& content) {
    AgentRequest request;
    request.session = Uuid::random();
    request.operation = AgentRequest::Operation::text;
    request.title = "Preview";
    request.content = content;
    return request;
}

// Searches Qt's top-level widgets because the registry answers with a reply, not a widget pointer.
// Hidden panels are skipped, and null comes back when none is visible, so the caller asserts
// before using the result.
AgentPanel* shownPanel() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* panel = dynamic_cast<AgentPanel*>(widget); panel && panel->isVisible())
            return panel;
    return nullptr;
}

} // namespace

TEST(AgentPanelX11Tests, PreviewStaysOnTheAiDisplayTakesNoFocusAndLetsClicksThrough) {
    ASSERT_EQ(QGuiApplication::platformName(), QLatin1String("xcb"));
    const QtDisplaySource displays;
    const auto screens = displays.screens();
    ASSERT_EQ(screens.size(), 2u);
    ASSERT_EQ(screens[1].name, "HDMI-1");
    EXPECT_TRUE(screens[0].builtin);

    // A window of the user's, active, filling most of the AI display.
    BehindWindow behind;
    ASSERT_TRUE(behind.showActive());
    const std::string activeBefore = XTool::rootProperty("_NET_ACTIVE_WINDOW");
    ASSERT_NE(activeBefore.find("window id"), std::string::npos);

    AgentWindows windows(displays);
    AgentRequest request = textRequest("Shown on the AI display");
    const auto reply = windows.handle(request, screens[1].uuid, false, false, false);
    EXPECT_EQ(reply["ok"], true);
    EXPECT_EQ(reply["onTarget"], true);
    EXPECT_EQ(reply["nonActivating"], true);

    AgentPanel* panel = shownPanel();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel, 5000));
    QScreen* hdmi = nullptr;
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == "HDMI-1")
            hdmi = screen;
    ASSERT_TRUE(hdmi);
    EXPECT_TRUE(hdmi->availableGeometry().contains(panel->geometry()));
    EXPECT_TRUE(hdmi->availableGeometry().contains(panel->frameGeometry()));

    QTest::qWait(300);
    EXPECT_EQ(XTool::rootProperty("_NET_ACTIVE_WINDOW"), activeBefore);
    EXPECT_TRUE(behind.isActiveWindow());

    const QPoint centre = panel->geometry().center();
    ASSERT_EQ(XTool::run({"xdotool", "mousemove", std::to_string(centre.x()), std::to_string(centre.y()),
                          "click", "1"}),
              0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return behind.presses == 1; }, 5000));
    QTest::qWait(200);
    EXPECT_EQ(XTool::rootProperty("_NET_ACTIVE_WINDOW"), activeBefore);
    EXPECT_TRUE(panel->isVisible());
}

namespace {

/// What the panels ask the X server to show: each paint of a preview's content with the size it had, and
/// each native window made.
class PaintLog : public QObject {
public:
    PaintLog() { qApp->installEventFilter(this); }
    ~PaintLog() override { qApp->removeEventFilter(this); }

    std::vector<QSize> paints;
    int windowsMade = 0;
    /// Exposures of the panels' windows that reach the toolkit, each sending the exposed area to the screen.
    int exposures = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && qobject_cast<AgentPreview*>(watched))
            paints.push_back(static_cast<QWidget*>(watched)->size());
        if (event->type() == QEvent::PlatformSurface && watched->isWindowType() &&
            static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                QPlatformSurfaceEvent::SurfaceCreated)
            ++windowsMade;
        if (event->type() == QEvent::Expose && watched->isWindowType()) {
            auto* window = qobject_cast<QWindow*>(watched);
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (widget->windowHandle() == window && dynamic_cast<AgentPanel*>(widget))
                    ++exposures;
        }
        return false;
    }
};

} // namespace

TEST(AgentPanelX11Tests, APreviewPaintsOnceAtItsSizeAndKeepsItsWindowWhenRenewedOrShownAgainSoon) {
    const QtDisplaySource displays;
    const auto screens = displays.screens();
    ASSERT_EQ(screens.size(), 2u);
    AgentWindows windows(displays);
    AgentRequest request = textRequest("First");

    PaintLog log;
    ASSERT_EQ(windows.handle(request, screens[1].uuid, false, false, false)["ok"], true);
    AgentPanel* panel = shownPanel();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !log.paints.empty(); }, 5000));
    QTest::qWait(300);
    EXPECT_EQ(log.paints, std::vector<QSize>{panel->size()});
    EXPECT_EQ(log.windowsMade, 1);
    const WId window = panel->winId();

    request.content = "Second";
    log.paints.clear();
    ASSERT_EQ(windows.handle(request, screens[1].uuid, false, false, false)["ok"], true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !log.paints.empty(); }, 5000));
    QTest::qWait(300);
    EXPECT_EQ(log.paints, std::vector<QSize>{panel->size()});
    EXPECT_EQ(log.windowsMade, 1);
    EXPECT_EQ(shownPanel(), panel);
    EXPECT_EQ(panel->winId(), window);

    // Closed and shown again soon after: the same window, painted once.
    AgentRequest close = request;
    close.operation = AgentRequest::Operation::close;
    ASSERT_EQ(windows.handle(close, screens[1].uuid, false, false, false)["ok"], true);
    QTest::qWait(100);
    EXPECT_FALSE(shownPanel());
    request.session = Uuid::random();
    log.paints.clear();
    ASSERT_EQ(windows.handle(request, screens[1].uuid, false, false, false)["ok"], true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !log.paints.empty(); }, 5000));
    QTest::qWait(300);
    EXPECT_EQ(log.paints, std::vector<QSize>{panel->size()});
    EXPECT_EQ(log.windowsMade, 1);
    EXPECT_EQ(shownPanel(), panel);
}

TEST(AgentPanelX11Tests, APreviewAskedForFromAQueuedCallPaintsOnceAndGoesToTheScreenOnce) {
    // Requests from the socket are handled in a queued call: the repaints that showing posts then come
    // after the window's first paint at its mapping, unless the panel takes them back; the X server's
    // exposures of the new window come before that paint, which sends all of it.
    const QtDisplaySource displays;
    const auto screens = displays.screens();
    ASSERT_EQ(screens.size(), 2u);
    AgentWindows windows(displays);
    AgentRequest request = textRequest("Queued");
    PaintLog log;
    bool answered = false;
    QMetaObject::invokeMethod(
        qApp, [&] { answered = windows.handle(request, screens[1].uuid, false, false, false)["ok"] == true; },
        Qt::QueuedConnection);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered && !log.paints.empty(); }, 5000));
    QTest::qWait(300);
    AgentPanel* panel = shownPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(log.paints, std::vector<QSize>{panel->size()});
    EXPECT_EQ(log.exposures, 1);
}

namespace {

/// The colour of one pixel of the screen as the X server shows it.
QColor onScreen(QPoint point) {
    QScreen* screen = QGuiApplication::screenAt(point);
    const QPoint local = point - screen->geometry().topLeft();
    return screen->grabWindow(0, local.x(), local.y(), 1, 1).toImage().pixelColor(0, 0);
}

} // namespace

TEST(AgentPanelX11Tests, APanelCoveredAndUncoveredAfterItsFirstPaintShowsItsPreviewAgain) {
    const QtDisplaySource displays;
    const auto screens = displays.screens();
    ASSERT_EQ(screens.size(), 2u);
    AgentWindows windows(displays);
    AgentRequest request = textRequest("Covered");
    ASSERT_EQ(windows.handle(request, screens[1].uuid, false, false, false)["ok"], true);
    AgentPanel* panel = shownPanel();
    ASSERT_TRUE(panel);
    const QPoint middle = panel->geometry().center();
    const QColor text = panel->content()->findChild<QWidget*>("text")->palette().color(QPalette::Base);
    ASSERT_TRUE(QTest::qWaitFor([&] { return onScreen(middle) == text; }, 5000));
    // Another window of the toolkit's own, above the panel for a while.
    QWidget cover;
    cover.setWindowFlags(Qt::ToolTip | Qt::X11BypassWindowManagerHint);
    cover.setAutoFillBackground(true);
    QPalette red = cover.palette();
    red.setColor(QPalette::Window, Qt::red);
    cover.setPalette(red);
    cover.setGeometry(QRect(middle - QPoint(50, 50), QSize(100, 100)));
    cover.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return onScreen(middle) == QColor(Qt::red); }, 5000));
    cover.hide();
    EXPECT_TRUE(QTest::qWaitFor([&] { return onScreen(middle) == text; }, 5000));
}

TEST(AgentPanelX11Tests, ANewWebPreviewShowsWithItsPageDrawnAndNeverVanishes) {
    // As the app does before its first web view.
    WebEngineSetup::beforeFirstView();
    lumaro::test::LocalHttpServer server;
    const QColor page(0x30, 0x50, 0xc0);
    server.page("/", "<html><body style='background:#3050c0'>Page</body></html>");
    const QtDisplaySource displays;
    const auto screens = displays.screens();
    ASSERT_EQ(screens.size(), 2u);
    struct Row {
        const char* name;
        bool afterText;
        /// The text preview closed before the web preview came: its panel, kept for reuse, shows the page.
        bool textClosed;
    };
    for (const Row row :
         {Row{"the first web preview of the run", false, false}, Row{"a text preview renewed", true, false},
          Row{"a web preview soon after a text preview closed", true, true}}) {
        AgentWindows windows(displays);
        AgentRequest request = textRequest("Text");
        if (row.afterText) {
            ASSERT_EQ(windows.handle(request, screens[1].uuid, false, false, false)["ok"], true);
            QTest::qWait(300);
        }
        if (row.textClosed) {
            request.operation = AgentRequest::Operation::close;
            ASSERT_EQ(windows.handle(request, screens[1].uuid, false, false, false)["ok"], true);
            QTest::qWait(300);
        }
        const bool renewed = row.afterText && !row.textClosed;
        request.operation = AgentRequest::Operation::web;
        request.content = server.origin().toStdString() + "/";
        ASSERT_EQ(windows.handle(request, screens[1].uuid, false, false, false)["ok"], true) << row.name;
        AgentPanel* panel = webPanel();
        ASSERT_TRUE(panel) << row.name;
        AgentRequest status = request;
        status.operation = AgentRequest::Operation::status;
        const QColor around = panel->content()->palette().color(QPalette::Window);
        const QColor accent =
            panel->content()->findChild<QWidget*>("header")->palette().color(QPalette::Window);
        // Where the panel belongs on the screen, wherever it waits meanwhile.
        const Rect at = displays.windowFrame(panel->frame());
        const QRect place(int(at.x), int(at.y), int(at.width), int(at.height));
        const QPoint header = place.topLeft() + QPoint(place.width() / 2, 4);
        const QPoint middle = place.center();
        std::vector<QColor> headers, middles;
        std::vector<bool> said;
        QElapsedTimer clock;
        clock.start();
        while ((middles.empty() || middles.back() != page) && clock.elapsed() < 10000) {
            headers.push_back(onScreen(header));
            middles.push_back(onScreen(middle));
            said.push_back(
                windows.handle(status, screens[1].uuid, false, false, false).value("visible", false));
            QTest::qWait(5);
        }
        ASSERT_EQ(middles.back(), page) << row.name;
        const auto drawn = std::find(headers.begin(), headers.end(), accent) - headers.begin();
        ASSERT_LT(drawn, std::ssize(headers)) << row.name;
        // A new panel waiting for its page is not said to be visible (a panel it replaces still is), and is
        // by the time it shows.
        EXPECT_EQ(said.front(), renewed) << row.name;
        for (auto i = drawn; i < std::ssize(headers); ++i)
            EXPECT_TRUE(said[i]) << row.name << ": on the screen but not said visible";
        EXPECT_TRUE(panel->visible()) << row.name;
        // From its first drawing on the panel stays. A new panel comes with its page drawn; a renewed one
        // shows its text, the panel's colour or a blank page's white, until the page.
        std::set<QRgb> allowed = {page.rgb()};
        if (renewed)
            allowed.insert(
                {around.rgb(), panel->palette().color(QPalette::Base).rgb(), QColor(Qt::white).rgb()});
        for (auto i = drawn; i < std::ssize(headers); ++i) {
            EXPECT_EQ(headers[i], accent) << row.name << ": the panel left the screen";
            EXPECT_TRUE(allowed.count(middles[i].rgb()))
                << row.name << ": " << middles[i].name().toStdString();
        }
    }
}
