// The status item without a tray, and the popover below it, on the offscreen platform.
#include "Qt/Popover.h"
#include "Qt/StatusItem.h"
#include "Support/QtApp.h"

#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace lumaro;

// Drives the status item and the popover on the offscreen platform and reads back geometry, window
// flags, the accessibility tree and drawn pixels. Every test calls qtApp() first, because widgets
// need a running QApplication. With no tray, the status item shows a window holding one button,
// and the rectangle from anchor() is of the kind the popover takes as its place. The last test
// changes the application-wide palette and has to put it back.
TEST(StatusItem, ButtonWindowInTheMiddleOfTheTopEdgeNeverTakesFocus) {
    lumaro::test::qtApp();
    StatusItem item;
    ASSERT_FALSE(item.inTray()) << "the offscreen platform has no tray";
    ASSERT_TRUE(item.hasButton());
    QWidget* window = item.window();
    QToolButton* button = item.button();
    ASSERT_TRUE(window && button);
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(button->window(), window) << "the button lies inside the window";
    EXPECT_EQ(window->windowTitle(), "Lumaro");
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(window->size(), button->size()) << "the window is the button's size";
    // One pixel of tolerance, because QRect::center rounds down: a width of 800 from 0 gives 399,
    // and 801 gives 400.
    EXPECT_LE(std::abs(window->frameGeometry().center().x() - screen.center().x()), 1);
    EXPECT_EQ(window->frameGeometry().top(), screen.top());
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    // Covers the moment of showing, while the window flag above covers later clicks and the focus
    // policies below cover the widgets.
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(window->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(button->toolTip(), "Lumaro");

    int pressed = 0;
    item.onPress = [&] { ++pressed; };
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(pressed, 1);

    EXPECT_EQ(button->accessibleName(), "Lumaro");
    // The title brings its own leading space, which separates it from "Lumaro" in the accessible
    // name.
    item.setTitle(" 5/8");
    EXPECT_EQ(item.title(), " 5/8");
    EXPECT_EQ(button->accessibleName(), "Lumaro 5/8");
    // Lets pending layout and resize events run before the sizes are compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(window->size(), button->size()) << "the window grows with the title";
    EXPECT_LE(std::abs(window->frameGeometry().center().x() - screen.center().x()), 1)
        << "a longer title keeps it in the middle";
    EXPECT_EQ(item.anchor(), window->frameGeometry());
}

TEST(Popover, ShowsBelowTheAnchorAndReplacesItsContent) {
    lumaro::test::qtApp();
    Popover pop;
    EXPECT_FALSE(pop.shown());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // On a screen 800 wide starting at 0, right() is 799 and the anchor spans 739 to 798. Content
    // 200 wide would pass the edge whether it started at the anchor or was centred on it, so the
    // popover has to move left.
    const QRect anchor(screen.right() - 60, 0, 60, 24);
    auto* first = new QLabel("first");
    first->setFixedSize(200, 100);
    pop.show(first, anchor);
    EXPECT_TRUE(pop.shown());
    // QRect::bottom is the last row inside: a height of 24 from 0 gives 23, so the popover starts
    // at row 24.
    EXPECT_EQ(pop.window()->geometry().top(), anchor.bottom() + 1);
    EXPECT_LE(pop.window()->geometry().right(), screen.right()) << "kept on screen";

    auto* second = new QLabel("second");
    second->setFixedSize(300, 150);
    pop.replace(second);
    QCoreApplication::processEvents();
    EXPECT_EQ(pop.content(), second);
    EXPECT_EQ(pop.window()->size(), QSize(300, 150));
    pop.close();
    EXPECT_FALSE(pop.shown());
}

TEST(Popover, IsOnTheAccessibilityTreeWhileShown) {
    lumaro::test::qtApp();
    Popover pop;
    // Searches only the direct children of the application's accessible object, where a screen
    // reader looks for top-level windows.
    auto contains = [](QWidget* window) {
        QAccessibleInterface* app = QAccessible::queryAccessibleInterface(qApp);
        for (int i = 0; i < app->childCount(); ++i)
            if (app->child(i) && app->child(i)->object() == window)
                return true;
        return false;
    };
    // Qt lists no popup under the application; the popover is the exception.
    QWidget other(nullptr, Qt::Popup);
    // The control: an ordinary popup, visible at the same time, must stay unlisted.
    other.show();
    pop.show(new QLabel("content"), QRect(100, 0, 40, 20));
    EXPECT_TRUE(contains(pop.window()));
    EXPECT_FALSE(contains(&other));
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(pop.window());
    // The link has to hold both ways: the application lists the window, and the window names the
    // application as its parent.
    ASSERT_TRUE(root && root->parent());
    EXPECT_EQ(root->parent()->object(), qApp);
    pop.close();
    EXPECT_FALSE(contains(pop.window()));
}

TEST(StatusItem, TheButtonsSymbolStandsOutInBothAppearances) {
    lumaro::test::qtApp();
    // Kept because the palette belongs to the whole application and would otherwise carry over
    // into later tests.
    const QPalette before = QApplication::palette();
    for (const bool dark : {false, true}) {
        QPalette palette = before;
        if (dark) {
            for (const auto role : {QPalette::Window, QPalette::Button})
                palette.setColor(role, QColor(35, 38, 41));
            for (const auto role : {QPalette::WindowText, QPalette::ButtonText})
                palette.setColor(role, QColor(239, 240, 241));
        }
        // Set before the item is built, so its symbol is made under this palette.
        QApplication::setPalette(palette);
        StatusItem item;
        ASSERT_TRUE(item.window());
        // As the screen shows it: the button over its window's ground.
        const QImage image = item.window()->grab().toImage();
        // Takes a pixel next to the corner as background, which requires the symbol to stay clear
        // of it.
        const int ground = QColor(image.pixel(1, 1)).lightness();
        // Keeps the largest difference found, so a single strongly contrasting pixel is enough. In
        // the dark palette the background has lightness 38 and the text 240; a symbol in the text
        // colour differs by 202, well above 120.
        int farthest = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                farthest = std::max(farthest, std::abs(QColor(image.pixel(x, y)).lightness() - ground));
        EXPECT_GT(farthest, 120) << (dark ? "dark" : "light") << ": symbol against its button";
    }
    QApplication::setPalette(before);
}
