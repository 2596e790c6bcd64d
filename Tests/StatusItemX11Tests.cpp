// The status button on a real X server with a window manager: the popover's anchor is the button's place.
#include "Qt/StatusItem.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace lumaro;

TEST(StatusItemX11, AnchorIsTheButtonInTheMiddleOfTheTopEdgeFromTheStart) {
    StatusItem item;
    ASSERT_FALSE(item.inTray());
    ASSERT_TRUE(item.window() && item.button());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Asked at once, before the window manager has reported the window's place back.
    const QRect anchor = item.anchor();
    EXPECT_LE(std::abs(anchor.center().x() - screen.center().x()), 1);
    EXPECT_EQ(anchor.top(), screen.top());
    EXPECT_EQ(anchor.size(), item.window()->size());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(item.window(), 5000));
    EXPECT_EQ(item.anchor(), anchor);
}

TEST(StatusItemX11, TheButtonCoversNoControlOfAMaximisedWindow) {
    StatusItem item;
    ASSERT_TRUE(item.window() && item.button());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(item.window(), 5000));
    QWidget window;
    window.setWindowTitle("Maximised");
    window.showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 5000));
    // The window manager's frame arrives a little after the window.
    const bool framed =
        QTest::qWaitFor([&] { return window.frameGeometry().top() < window.geometry().top(); }, 3000);
    ASSERT_TRUE(framed) << "the window manager decorates the window";
    const QRect frame = window.frameGeometry();
    const int bar = window.geometry().top() - frame.top();
    ASSERT_GT(bar, 0) << "the window manager decorates the window";
    EXPECT_LE(frame.top(), item.anchor().bottom()) << "the button lies over the title bar";
    // The window's menu sits in the left corner of its title bar, its buttons in the right one.
    const QRect left(frame.left(), frame.top(), 2 * bar, bar);
    const QRect right(frame.right() + 1 - 5 * bar, frame.top(), 5 * bar, bar);
    EXPECT_FALSE(item.anchor().intersects(left));
    EXPECT_FALSE(item.anchor().intersects(right));
    const QRect shown(item.window()->frameGeometry());
    EXPECT_FALSE(shown.intersects(right)) << "where the window manager put it";
}
