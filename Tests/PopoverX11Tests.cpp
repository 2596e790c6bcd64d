// The status menu in its popover on a real X server with a window manager: refreshes and keys.
#include "Menu/MenuView.h"
#include "Qt/Popover.h"
#include "Support/XTool.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumaro;
using lumaro::test::XTool;

namespace {

struct Calls {
    int quit = 0;
    int overview = 0;
    int toggle = 0;
    int choose = 0;
};

MenuContent menu(Calls& calls, bool busy = false) {
    MenuContent c;
    c.displays = {{"A", "eDP-1", "1920 × 1080", true, true}, {"B", "HDMI-1", "1920 × 1080", false, true}};
    c.selected = "A";
    c.busy = busy;
    c.headline = "Ready";
    c.detail = "Detail";
    c.quit = [&calls] { ++calls.quit; };
    c.overview = [&calls] { ++calls.overview; };
    c.toggle = [&calls] { ++calls.toggle; };
    return c;
}

QRect anchor() {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    return {screen.right() - 47, screen.top(), 48, 24};
}

/// Presses keys on the X server (as the user would) and waits until the popover has handled them:
/// the Ctrl+Q sent last is seen once `calls.quit` grows.
bool press(const std::vector<std::string>& keys, const Calls& calls) {
    const int before = calls.quit;
    std::vector<std::string> argv{"xdotool", "key"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    argv.push_back("ctrl+q");
    if (XTool::run(argv) != 0)
        return false;
    return QTest::qWaitFor([&] { return calls.quit > before; }, 5000);
}

/// Whether the X server shows the window (a popup unmapped by a resize to nothing is not).
bool viewable(const QWidget* window) {
    std::string out;
    XTool::run({"xwininfo", "-id", std::to_string(window->winId())}, &out);
    return out.find("Map State: IsViewable") != std::string::npos;
}

} // namespace

TEST(PopoverX11, TakesTheKeysWhenItOpens) {
    struct Row {
        const char* name;
        bool busy;
        std::vector<std::string> keys;
        int overview, toggle;
    };
    const Row rows[] = {
        {"Return opens the overview", false, {"Return"}, 1, 0},
        {"busy: no overview, Escape cancels the test", true, {"Return", "Escape"}, 0, 1},
    };
    for (const Row& row : rows) {
        Calls calls;
        Popover pop;
        pop.show(new MenuView(menu(calls, row.busy)), anchor());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pop.window(), 5000)) << row.name;
        ASSERT_TRUE(press(row.keys, calls)) << row.name << ": Ctrl+Q did not reach the menu";
        EXPECT_EQ(calls.quit, 1) << row.name;
        EXPECT_EQ(calls.overview, row.overview) << row.name;
        EXPECT_EQ(calls.toggle, row.toggle) << row.name;
    }
}

TEST(PopoverX11, StaysOpenAndTakesTheKeysAcrossARefresh) {
    struct Row {
        const char* name;
        bool byClick;
    };
    // A display row, the routing switch or "Close previews" refresh the menu from its own click; a preview
    // opened or closed by an agent refreshes it from elsewhere.
    const Row rows[] = {{"a click on a display row", true}, {"a refresh from elsewhere", false}};
    for (const Row& row : rows) {
        Calls calls;
        Popover pop;
        MenuContent content = menu(calls);
        content.choose = [&](const std::string& id) {
            ++calls.choose;
            MenuContent next = menu(calls);
            next.selected = id;
            pop.replace(new MenuView(next));
        };
        pop.show(new MenuView(content), anchor());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pop.window(), 5000)) << row.name;
        if (row.byClick) {
            auto* target = pop.content()->findChild<QPushButton*>("display-B");
            ASSERT_TRUE(target) << row.name;
            const QPoint centre = target->mapToGlobal(target->rect().center());
            ASSERT_EQ(XTool::run({"xdotool", "mousemove", std::to_string(centre.x()),
                                  std::to_string(centre.y()), "click", "1"}),
                      0);
            ASSERT_TRUE(QTest::qWaitFor([&] { return calls.choose == 1; }, 5000)) << row.name;
        } else {
            content.choose("B");
        }
        QCoreApplication::processEvents();
        auto* view = dynamic_cast<MenuView*>(pop.content());
        ASSERT_TRUE(view) << row.name;
        EXPECT_EQ(view->content().selected, "B") << row.name;
        EXPECT_TRUE(viewable(pop.window())) << row.name;
        ASSERT_TRUE(press({"Return"}, calls)) << row.name << ": Ctrl+Q did not reach the new menu";
        EXPECT_EQ(calls.overview, 1) << row.name;
        EXPECT_TRUE(pop.shown()) << row.name;
        EXPECT_TRUE(viewable(pop.window())) << row.name;
    }
}
