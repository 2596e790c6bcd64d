// Preview panels on a real X server: inside the AI display, focus stays where it was, clicks go through.
#include "Preview/AgentPanel.h"
#include "Preview/AgentWindows.h"
#include "Qt/QtDisplaySource.h"
#include "Support/BehindWindow.h"
#include "Support/XTool.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace lumaro;
using lumaro::test::BehindWindow;
using lumaro::test::XTool;

namespace {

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
    // Makes sure a real window id was read. Otherwise two equally useless outputs would compare
    // equal further down and the focus checks would prove nothing.
    ASSERT_NE(activeBefore.find("window id"), std::string::npos);

    AgentWindows windows(displays);
    AgentRequest request;
    request.session = Uuid::random();
    request.operation = AgentRequest::Operation::text;
    request.title = "Preview";
    request.content = "Shown on the AI display";
    // The target is the second screen's identifier, so the panel must land on HDMI-1 and not on
    // the built-in display.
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
    // geometry() leaves out any window manager frame and frameGeometry() includes it, so
    // decoration may not spill over either.
    EXPECT_TRUE(hdmi->availableGeometry().contains(panel->frameGeometry()));

    // Activation by the window manager arrives asynchronously. Without this pause the comparison
    // could run before a focus change had happened.
    QTest::qWait(300);
    EXPECT_EQ(XTool::rootProperty("_NET_ACTIVE_WINDOW"), activeBefore);
    EXPECT_TRUE(behind.isActiveWindow());

    const QPoint centre = panel->geometry().center();
    ASSERT_EQ(XTool::run({"xdotool", "mousemove", std::to_string(centre.x()), std::to_string(centre.y()),
                          "click", "1"}),
              0);
    // The press must reach the window behind the panel, exactly once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return behind.presses == 1; }, 5000));
    // Gives a focus change caused by the click time to show up before the property is read again.
    QTest::qWait(200);
    EXPECT_EQ(XTool::rootProperty("_NET_ACTIVE_WINDOW"), activeBefore);
    EXPECT_TRUE(panel->isVisible());
}
