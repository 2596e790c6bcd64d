// The probe panel on a real X server: the server confirms it is click-through, draws it where it was put,
// a click reaches the window behind it and the focus never moves to it.
#include "SelfTest/ProbePanel.h"

#include "Monitor.h"
#include "Qt/QtDisplaySource.h"
#include "Support/BehindWindow.h"
#include "Support/XTool.h"
#include "X11/X11Desktop.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace lumaro;
using lumaro::test::BehindWindow;
using lumaro::test::XTool;

TEST(ProbePanelX11Tests, ClickThroughOnTheServerNeverKeyAndClicksReachTheWindowBehind) {
    ASSERT_EQ(QGuiApplication::platformName(), QLatin1String("xcb"));
    const auto desktop = X11Desktop::open();
    ASSERT_TRUE(desktop);
    const QtDisplaySource displays;
    const auto screens = displays.screens();
    ASSERT_EQ(screens.size(), 2u);

    BehindWindow behind;
    ASSERT_TRUE(behind.showActive());
    const std::string activeBefore = XTool::rootProperty("_NET_ACTIVE_WINDOW");

    const Monitor ai{*screens[1].uuid, screens[1].visible, false};
    const Rect frame = *ai.panel();
    ProbePanel panel(frame, false, displays, &desktop->windowServer());
    // Asked before it is shown, as the window test does.
    EXPECT_TRUE(panel.ignoresMouse());
    EXPECT_EQ(desktop->windowServer().clickThrough(panel.windowNumber()), true);

    panel.orderFront();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, 5000));
    QTest::qWait(300);
    const auto drawn = desktop->windowServer().window(panel.windowNumber());
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->onScreen, true);
    ASSERT_TRUE(drawn->frame);
    EXPECT_EQ(drawn->frame->flipped(screens.front().frame.maxY()), frame);
    EXPECT_TRUE(panel.ignoresMouse());
    EXPECT_FALSE(panel.key());
    EXPECT_EQ(XTool::rootProperty("_NET_ACTIVE_WINDOW"), activeBefore);

    const QPoint centre = panel.geometry().center();
    ASSERT_EQ(XTool::run({"xdotool", "mousemove", std::to_string(centre.x()), std::to_string(centre.y()),
                          "click", "1"}),
              0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return behind.presses == 1; }, 5000));
    QTest::qWait(200);
    EXPECT_FALSE(panel.key());
    EXPECT_EQ(XTool::rootProperty("_NET_ACTIVE_WINDOW"), activeBefore);

    // A window the window manager frames is never click-through.
    EXPECT_EQ(desktop->windowServer().clickThrough(static_cast<int64_t>(behind.winId())), false);
}
