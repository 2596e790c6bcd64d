// The status button on a real X server with a window manager: the popover's anchor is the button's place.
#include "Qt/StatusItem.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace lumaro;

TEST(StatusItemX11, AnchorIsTheButtonAtTheTopRightFromTheStart) {
    StatusItem item;
    ASSERT_FALSE(item.inTray());
    ASSERT_TRUE(item.button());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Asked at once, before the window manager has reported the window's place back.
    const QRect anchor = item.anchor();
    EXPECT_EQ(anchor.right(), screen.right());
    EXPECT_EQ(anchor.top(), screen.top());
    EXPECT_EQ(anchor.size(), item.button()->size());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(item.button(), 5000));
    EXPECT_EQ(item.anchor(), anchor);
}
