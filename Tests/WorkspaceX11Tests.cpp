// The overview on a real X server with openbox and two monitors: a window moved from its row's menu, a row's
// tooltip.
#include "Overview/WindowRow.h"
#include "Overview/Workspace.h"
#include "Posix/LinuxAccessTrust.h"
#include "Posix/LinuxSystemVersion.h"
#include "Qt/QtDisplaySource.h"
#include "Qt/QtMainLoop.h"
#include "Support/EventLoop.h"
#include "Support/RunningProgram.h"
#include "Support/TestSupport.h"
#include "Support/TestWindowProcess.h"
#include "Support/XTool.h"
#include "Widgets/ElidedLabel.h"
#include "X11/X11Desktop.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace lumaro {
namespace {

using test::TestWindowProcess;
using test::waitFor;
using test::XTool;

/// The overview on the real X desktop of DISPLAY, with its own settings folder.
class WorkspaceX11Test : public testing::Test {
protected:
    // Opens the X desktop, then builds the services from it. A fatal assertion in SetUp keeps
    // googletest from running the test body, so the tests can dereference `services` without a
    // check of their own.
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "x11 tests run under Tests/x11-desktop";
        x11 = X11Desktop::open();
        ASSERT_TRUE(x11);
        // Built here and not with the other members, because it needs the opened desktop. That is
        // why `services` is an optional, and why the tests hand it on as `&*services`.
        services.emplace(DesktopServices{
            x11->windowServer(), x11->accessibility(), x11->runningApps(), trust, version, {"Lumaro"}});
    }

    /// The row of the window `window` of `pid` in the shown overview, or null.
    static WindowRow* rowOf(Workspace& workspace, uint32_t window, int32_t pid) {
        // Searches the whole widget tree below the view by object name: process 4242 and window
        // 20971523 give "row-server-4242-20971523". The name holds both numbers, so a row listed
        // under another owner is not found.
        return workspace.view()->findChild<WindowRow*>(
            QString::fromStdString("row-server-" + std::to_string(pid) + "-" + std::to_string(window)));
    }
    // For a process whose `window()` is the one meant. With several windows under one process the
    // overload above is needed, as it takes the window's number.
    static WindowRow* rowOf(Workspace& workspace, const TestWindowProcess& p) {
        return rowOf(workspace, p.window(), p.pid());
    }

    // Must stay above `config`: members are initialised in the order of declaration, and the
    // initialiser of `config` takes its path from this folder.
    test::TempDir home;
    test::ScopedEnv config{"XDG_CONFIG_HOME", (home / "config").string()};
    // Declared before `services`, so that it is destroyed after the services that were built from
    // it.
    std::unique_ptr<X11Desktop> x11;
    LinuxAccessTrust trust;
    LinuxSystemVersion version;
    std::optional<DesktopServices> services;
    QtMainLoop loop;
    QtDisplaySource displays;
};

// Goes through the widgets as a user would: finds the row in the left column, clicks its move
// button, picks the menu's entry, then waits until the row turns up in the right column. The
// window's real frame is checked at the end.
TEST_F(WorkspaceX11Test, AWindowMovedFromTheOverviewIsConfirmedByTheNextScan) {
    // The rest depends on exactly two monitors: one other monitor to move to gives the one menu
    // entry checked below, and x = 2100 lies on the second.
    ASSERT_EQ(displays.screens().size(), 2u);

    // One window on each monitor.
    TestWindowProcess windows({"--title", "Left notes", "--at", "100,100", "--size", "500x300", "--window",
                               "--title", "Right log", "--at", "2100,150", "--size", "400x300"});
    // Declared after the test windows, so it is destroyed before them. `sync` comes before `show`
    // because the screens, whose ids name the columns, are read from the model next.
    Workspace workspace(false, displays, &*services, loop);
    workspace.sync(std::nullopt, false);
    ASSERT_EQ(workspace.model.screens().size(), 2u);
    // Copies, not references into the model: scans go on while the test waits, and both screens
    // are still needed after the move.
    const DeskScreen left = workspace.model.screens()[0];
    const DeskScreen right = workspace.model.screens()[1];
    ASSERT_TRUE(left.available && right.available);
    workspace.show(false);
    ASSERT_TRUE(workspace.window()->isVisible());

    // The model's form of a window id, "server-", process, "-", window. Its row's object name is
    // the same with "row-" in front.
    const std::string id =
        "server-" + std::to_string(windows.pid()) + "-" + std::to_string(windows.window(0));
    // Looks the row up on each call instead of keeping a pointer, since the scans may change the
    // rows and the move takes this one to another column.
    auto row = [&]() -> QWidget* {
        return workspace.view()->findChild<QWidget*>(QString::fromStdString("row-" + id));
    };
    ASSERT_TRUE(waitFor([&] { return row() != nullptr; }, 5)) << "the poll's first scan lists the window";
    // A nested search: the row has to lie inside the left monitor's column, not just somewhere in
    // the view. This also settles that `screens()[0]` is the monitor at x = 100.
    ASSERT_NE(workspace.view()
                  ->findChild<QWidget*>(QString::fromStdString("column-" + left.id))
                  ->findChild<QWidget*>(QString::fromStdString("row-" + id)),
              nullptr);

    // Taken before the move, to be compared for equality at the end; a move applied to the wrong
    // window would show here.
    const Rect untouched = windows.frame(1);
    auto* move = row()->findChild<QToolButton*>("move");
    ASSERT_NE(move, nullptr);
    // The test relies on `click()` returning while the menu is open. A menu run with its own
    // blocking `exec()` would hold the test at this line.
    move->click();
    auto* menu = move->findChild<QMenu*>("moveMenu");
    ASSERT_NE(menu, nullptr);
    // Guards the index below and fixes what is on offer: with two monitors there is one
    // destination, the other monitor.
    ASSERT_EQ(menu->actions().size(), 1);
    menu->actions()[0]->trigger();

    // Confirmed by the window manager and by the overview's next scan: the row is in the right column.
    ASSERT_TRUE(waitFor(
        [&] {
            // The column is looked up again on each poll and checked for null before the row is
            // searched in it, so a view that is just being rebuilt counts as "not yet" and the
            // wait goes on.
            auto* column =
                workspace.view()->findChild<QWidget*>(QString::fromStdString("column-" + right.id));
            return column && column->findChild<QWidget*>(QString::fromStdString("row-" + id));
        },
        6));
    EXPECT_EQ(workspace.model.message(), "");
    // Asked of the test window's process and not of the overview's model. An overview that merely
    // put the row into the other column without moving the window would fail here.
    const Rect moved = windows.frame(0);
    EXPECT_TRUE(right.frame.contains(moved)) << moved.x << "," << moved.y;
    EXPECT_EQ(windows.frame(1), untouched) << "the other window stays where it was";
    workspace.window()->close();
}

// Two windows, one with a picture of its own and one without, show that a row gets its own
// window's icon and not a neighbour's.
TEST_F(WorkspaceX11Test, ARowShowsTheIconThatItsWindowSets) {
    TestWindowProcess iconed(
        {"--title", "With icon", "--at", "100,100", "--size", "500x300", "--icon", "1E90FF"});
    TestWindowProcess plain({"--title", "Without icon", "--at", "100,500", "--size", "500x300"});
    Workspace workspace(false, displays, &*services, loop);
    workspace.sync(std::nullopt, false);
    workspace.show(false);

    auto row = [&](TestWindowProcess& p) -> QWidget* {
        return workspace.view()->findChild<QWidget*>(QString::fromStdString(
            "row-server-" + std::to_string(p.pid()) + "-" + std::to_string(p.window())));
    };
    // Null both while the row is missing and while it has no icon label, so the wait below can
    // poll this one function for either window.
    auto icon = [&](TestWindowProcess& p) -> QLabel* {
        QWidget* r = row(p);
        return r ? r->findChild<QLabel*>("icon") : nullptr;
    };
    // openbox writes its own default icon into the other window, as its window list shows it; should it
    // do so only after the first scan, a later scan brings it.
    ASSERT_TRUE(waitFor([&] { return icon(iconed) && icon(plain); }, 6));
    // The image is a copy of the label's pixmap, so both pixels checked below come from the same
    // picture even if a later scan sets a new one. The null check has to come first, as a null
    // image has no pixels to read.
    const QImage shown = icon(iconed)->pixmap().toImage();
    ASSERT_FALSE(shown.isNull());
    // The window's own picture: its colour at the edge, the white square in the middle.
    EXPECT_EQ(shown.pixel(1, 1), 0xFF1E90FFu);
    // The middle is computed because the test does not fix the size of the shown icon; for a 32 by
    // 32 picture this is pixel (16, 16).
    EXPECT_EQ(shown.pixel(shown.width() / 2, shown.height() / 2), 0xFFFFFFFFu);
    // The comparison asks only that the colour differs from the first window's, because the
    // picture openbox supplies is not the test's to fix.
    EXPECT_NE(icon(plain)->pixmap().toImage().pixel(1, 1), 0xFF1E90FFu);
    workspace.window()->close();
}

// A missing owner property must not cost a window its row. Two kinds of client are covered, an old
// toolkit program and the test window told to leave the property out.
TEST_F(WorkspaceX11Test, WindowsOfProgramsThatNameNoOwnerHaveTheirRows) {
    // xmessage writes no _NET_WM_PID, as older toolkits do; the other window leaves it out too.
    test::RunningProgram xmessage(
        {"xmessage", "-name", "lumaro-xmessage", "-title", "Old program", "-geometry", "+200+200", "Hello"});
    TestWindowProcess silent({"--title", "Silent", "--at", "100,500", "--size", "500x300", "--pid", "none"});
    Workspace workspace(false, displays, &*services, loop);
    workspace.sync(std::nullopt, false);
    ASSERT_FALSE(workspace.model.screens().empty());
    const std::string left = workspace.model.screens()[0].id;
    workspace.show(false);

    // The window of that title belongs to that process and has a row in the first monitor's column.
    auto listed = [&](const std::string& title, int32_t pid) {
        // Title and process have to match together. A window listed with its title but under a
        // wrong owner is passed over, the function answers false, and the wait goes on until its
        // time is up.
        for (const DeskWindow& w : workspace.model.windows())
            if (w.title == title && w.pid == pid) {
                // The model's own id is used for the row's name here, so model and view are
                // checked against each other as well.
                auto* column =
                    workspace.view()->findChild<QWidget*>(QString::fromStdString("column-" + left));
                return column && column->findChild<QWidget*>(QString::fromStdString("row-" + w.id));
            }
        return false;
    };
    EXPECT_TRUE(
        waitFor([&] { return listed("Old program", xmessage.pid()) && listed("Silent", silent.pid()); }, 6));
    workspace.window()->close();
}

// Opening a named pipe for reading blocks until somebody opens it for writing. If the tooltip took
// the title for markup, loading the image would therefore stop the main thread. The test hovers
// the row, watches the event loop from a second thread, and then compares the tooltip's text with
// the title.
TEST_F(WorkspaceX11Test, HoveringARowWhoseTitleNamesANamedPipeKeepsTheAppAnswering) {
    const std::string fifo = (home / "block.fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string title = "<img src='" + fifo + "'>Harmless title";
    TestWindowProcess window({"--title", title, "--at", "100,100", "--size", "500x300"});
    Workspace workspace(false, displays, &*services, loop);
    workspace.sync(std::nullopt, false);
    workspace.show(false);
    const QString id = QString::fromStdString("row-server-" + std::to_string(window.pid()) + "-" +
                                              std::to_string(window.window()));
    auto name = [&]() -> QWidget* {
        QWidget* row = workspace.view()->findChild<QWidget*>(id);
        return row ? row->findChild<QWidget*>("name") : nullptr;
    };
    // Qt shows tooltips only in an active window unless a widget asks otherwise, so being found is
    // not enough; the overview has to be active before the pointer moves.
    ASSERT_TRUE(waitFor([&] { return name() != nullptr && workspace.window()->isActiveWindow(); }, 6));

    // Should the main thread stop answering (stuck opening the pipe to read an image), the watchdog opens the
    // pipe's other end, so that the test ends with a failure instead of hanging.
    using Clock = std::chrono::steady_clock;
    // Steady clock ticks of the last sign of life, written by the main thread and read by the
    // watchdog, hence atomic.
    std::atomic<Clock::rep> beat = Clock::now().time_since_epoch().count();
    // A timer fires only while the event loop runs, so a blocked main thread stops the beat. At 20
    // ms a beat, the watchdog's limit of 2 s stands for about a hundred missed ones, well beyond
    // ordinary delays.
    QTimer heart;
    QObject::connect(&heart, &QTimer::timeout, [&] { beat = Clock::now().time_since_epoch().count(); });
    heart.start(20);
    std::atomic<bool> stalled = false, done = false;
    // The thread refers to locals of this test, and destroying a std::thread that was not joined
    // ends the program. So the checks between here and `join()` are EXPECT, which go on after a
    // failure, and not ASSERT, which would return.
    std::thread watchdog([&] {
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (Clock::now() - Clock::time_point(Clock::duration(beat.load())) < std::chrono::seconds(2))
                continue;
            stalled = true;
            // With O_NONBLOCK the open fails at once when nobody has the pipe open for reading, so
            // the watchdog cannot block itself. When a reader is stuck, open and close give it an
            // end of file. The loop then goes on, in case the pipe is opened again.
            if (const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0)
                close(fd);
        }
    });

    // xdotool takes screen coordinates, so the middle of the name label is mapped from the widget
    // to the screen.
    const QPoint centre = name()->mapToGlobal(name()->rect().center());
    EXPECT_EQ(XTool::run({"xdotool", "mousemove", std::to_string(centre.x()), std::to_string(centre.y())}),
              0);
    // Kept in a variable and judged after the join, so that a missing tooltip cannot end the test
    // while the watchdog runs.
    const bool shown = waitFor([] { return QToolTip::isVisible(); }, 5);
    // The tip is laid out and drawn a moment after it shows.
    test::runFor(0.5);
    // Read before the watchdog stops, so this step is still guarded. `done` has to be set before
    // `join()`, or the join would never return.
    const QString tip = QToolTip::text();
    done = true;
    watchdog.join();

    EXPECT_FALSE(stalled) << "the main thread stopped answering while the tooltip showed";
    EXPECT_TRUE(shown) << "hovering the row's name shows its tooltip";
    // What the tip shows: the title's characters, no image.
    EXPECT_EQ(Qt::mightBeRichText(tip) ? QTextDocumentFragment::fromHtml(tip).toPlainText() : tip,
              QString::fromStdString(title))
        << tip.toStdString();
    workspace.window()->close();
}

// Titles change in ten other windows while a menu hangs on the target's row. The updates have to
// reach those rows without closing the menu or replacing the row it belongs to.
TEST_F(WorkspaceX11Test, AnOpenMoveMenuStaysOpenWhileOtherWindowsChangeTheirTitles) {
    ASSERT_EQ(displays.screens().size(), 2u);
    TestWindowProcess target({"--title", "Target", "--at", "100,100", "--size", "500x300"});
    std::vector<std::string> arguments;
    // Builds one argument list for ten windows. "--window" begins the next window, so it is left
    // out before the first. The windows are staggered: number 3 is placed at 220,450 and number 9
    // at 460,450.
    for (int i = 0; i < 10; ++i) {
        if (i > 0)
            arguments.push_back("--window");
        for (const std::string& a :
             {std::string("--title"), "Busy " + std::to_string(i), std::string("--at"),
              std::to_string(100 + 40 * i) + ",450", std::string("--size"), std::string("300x200")})
            arguments.push_back(a);
    }
    TestWindowProcess busy(arguments);
    Workspace workspace(false, displays, &*services, loop);
    workspace.sync(std::nullopt, false);
    workspace.show(false);
    auto row = [&](uint32_t window, int32_t pid) { return rowOf(workspace, window, pid); };
    ASSERT_TRUE(waitFor(
        [&] {
            for (uint32_t w : busy.windows())
                if (!row(w, busy.pid()))
                    return false;
            return row(target.window(), target.pid()) && workspace.window()->isActiveWindow();
        },
        6));
    WindowRow* targetRow = rowOf(workspace, target);
    ASSERT_NE(targetRow->move, nullptr);
    targetRow->move->click();
    // A QPointer turns null when its menu is deleted, so the later checks can tell a deleted menu
    // from a hidden one without touching freed memory.
    const QPointer<QMenu> menu = targetRow->move->findChild<QMenu*>("moveMenu");
    ASSERT_TRUE(menu && waitFor([&] { return menu->isVisible(); }, 2));

    // Twice a second for four seconds, as terminals and browsers do; the overview scans every two.
    std::atomic<bool> closed = false;
    QTimer watch;
    // Latches: once the menu was seen closed, `closed` stays true, so a menu that closes and opens
    // again between two scans is caught too.
    QObject::connect(&watch, &QTimer::timeout, [&] { closed = closed || !menu || !menu->isVisible(); });
    watch.start(20);
    // The renaming runs in a thread of its own because each xdotool call is waited for; on the
    // main thread it would hold up the event loop that the overview and its menu need.
    std::thread titles([&] {
        for (int round = 0; round < 8; ++round) {
            // The time for the next round is set before the ten commands run, so their duration is
            // not added to the half second.
            const auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
            for (std::size_t i = 0; i < busy.windows().size(); ++i)
                XTool::run({"xdotool", "set_window", "--name",
                            "Busy " + std::to_string(i) + " round " + std::to_string(round),
                            std::to_string(busy.window(i))});
            std::this_thread::sleep_until(next);
        }
    });
    // Eight rounds of 500 ms take 4 s, so the event loop outlasts them a little and the join that
    // follows has hardly anything to wait for.
    test::runFor(4.2);
    titles.join();
    // The last title of the last window: i = 9 in round 7. The menu is still required to be open
    // afterwards, so this shows that the rows were updated under an open menu, not that updates
    // were put off.
    auto* last = row(busy.window(9), busy.pid());
    EXPECT_TRUE(waitFor([&] { return last && last->name->text() == "Busy 9 round 7"; }, 5))
        << "the titles changed in the rows";
    EXPECT_FALSE(closed) << "the move menu closed while other titles changed";
    ASSERT_TRUE(menu && menu->isVisible());
    // Compares pointers: a row rebuilt under the same name would pass a lookup by name but not
    // this.
    EXPECT_EQ(rowOf(workspace, target), targetRow) << "the target's row is the one it was";
    menu->close();
    workspace.window()->close();
}

// Gives the focus to one control after another and, for each, opens, renames and closes another
// window and renames the target. After each change the focus must be where it was.
TEST_F(WorkspaceX11Test, TheFocusStaysOnItsControlWhileScansRunAndChangeTheRows) {
    TestWindowProcess target({"--title", "Target", "--at", "100,100", "--size", "500x300"});
    Workspace workspace(false, displays, &*services, loop);
    workspace.sync(std::nullopt, false);
    workspace.show(false);
    auto row = [&](const TestWindowProcess& p) { return rowOf(workspace, p); };
    ASSERT_TRUE(waitFor([&] { return row(target) && workspace.window()->isActiveWindow(); }, 6));
    WindowRow* targetRow = row(target);
    ASSERT_NE(targetRow->move, nullptr);
    QWidget* field = workspace.view()->findChild<QLineEdit*>("searchField");
    ASSERT_NE(field, nullptr);

    // Each change is seen once the overview shows it. The newcomer asks not to be focused, as the
    // overview keeps the keyboard while other windows come and go.
    std::unique_ptr<TestWindowProcess> newcomer;
    std::string title;
    // Counts on over the three controls, so the target is called "Target 1", then "Target 2", then
    // "Target 3". A repeated title would already be in the row, and the wait would end before a
    // scan had run.
    int renames = 0;
    struct Change {
        const char* name;
        std::function<bool()> apply;
    };
    // The order matters. The first change creates `newcomer`, the second and fourth dereference
    // it, and the fourth closes it, which leaves things ready for the next control. Each `apply`
    // returns true once the overview shows its change.
    const std::vector<Change> changes{
        {"another window opens",
         [&] {
             newcomer = std::make_unique<TestWindowProcess>(std::vector<std::string>{
                 "--title", "Newcomer", "--at", "100,450", "--size", "400x300", "--no-focus"});
             return waitFor([&] { return row(*newcomer) != nullptr; }, 6);
         }},
        {"another window is renamed",
         [&] {
             title = "Renamed " + std::to_string(newcomer->window());
             XTool::run({"xdotool", "set_window", "--name", title, std::to_string(newcomer->window())});
             return waitFor(
                 [&] {
                     return row(*newcomer) && row(*newcomer)->name->text() == QString::fromStdString(title);
                 },
                 6);
         }},
        {"the target window is renamed",
         [&] {
             title = "Target " + std::to_string(++renames);
             XTool::run({"xdotool", "set_window", "--name", title, std::to_string(target.window())});
             return waitFor([&] { return targetRow->name->text() == QString::fromStdString(title); }, 6);
         }},
        {"another window closes",
         [&] {
             // The name is taken while the row exists and the process can still be asked for its
             // numbers; after the reset neither is possible.
             const QString gone = row(*newcomer)->objectName();
             newcomer.reset();
             return waitFor([&] { return !workspace.view()->findChild<WindowRow*>(gone); }, 6);
         }},
    };
    // Every scan, changed or not, runs with the refresh button disabled.
    auto* refresh = workspace.view()->findChild<QToolButton*>("refresh");
    ASSERT_NE(refresh, nullptr);
    for (QWidget* control : std::vector<QWidget*>{targetRow->move, field, refresh})
        for (const Change& change : changes) {
            SCOPED_TRACE(control->objectName().toStdString() + ", " + change.name);
            control->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == control; }, 3));
            ASSERT_TRUE(change.apply()) << "the overview shows the change";
            // Leaves time for a focus change that follows the update of the rows, which a check
            // made right after `apply` would miss.
            test::runFor(0.3);
            EXPECT_EQ(QApplication::focusWidget(), control);
            EXPECT_EQ(row(target), targetRow) << "the target's row is the one it was";
        }
    workspace.window()->close();
}

// When rows move under a resting pointer, no mouse movement tells the view that another row is
// there now. The test closes the first row's window and compares the highlight with what lies
// under the pointer.
TEST_F(WorkspaceX11Test, TheMapHighlightsTheRowUnderThePointerAfterTheRowsMoved) {
    std::vector<std::unique_ptr<TestWindowProcess>> windows;
    for (const char* title : {"One", "Two", "Three"})
        windows.push_back(std::make_unique<TestWindowProcess>(
            std::vector<std::string>{"--title", title, "--at", "100,100", "--size", "500x300"}));
    Workspace workspace(false, displays, &*services, loop);
    workspace.sync(std::nullopt, false);
    workspace.show(false);
    auto row = [&](const TestWindowProcess& p) { return rowOf(workspace, p); };
    ASSERT_TRUE(waitFor(
        [&] {
            return std::all_of(windows.begin(), windows.end(), [&](const auto& p) { return row(*p); }) &&
                   workspace.window()->isActiveWindow();
        },
        6));
    // The row under the pointer, by the rows' places on the screen.
    auto under = [&](const QPoint& pointer) -> std::optional<std::string> {
        // Works from geometry alone, independently of the view's own hover tracking. `window()` of
        // a WindowRow gives the window's id as a string here, not the top-level widget as in
        // QWidget. Without a visible row at the point the answer is empty.
        for (WindowRow* r : workspace.view()->findChildren<WindowRow*>())
            if (r->isVisible() && QRect(r->mapToGlobal(QPoint(0, 0)), r->size()).contains(pointer))
                return r->window();
        return std::nullopt;
    };
    // The pointer on the second row; then the first row's window goes, and every row below moves up.
    std::vector<WindowRow*> rows;
    for (const auto& p : windows)
        rows.push_back(row(*p));
    // The rows are ordered by where they lie, since the order in the column need not be the order
    // in which the windows were started. `y()` is relative to the parent, hence the check that the
    // first two share one.
    std::sort(rows.begin(), rows.end(), [](WindowRow* a, WindowRow* b) { return a->y() < b->y(); });
    ASSERT_EQ(rows[0]->parentWidget(), rows[1]->parentWidget()) << "one column lists them";
    WindowRow* first = rows[0];
    WindowRow* second = rows[1];
    const QPoint pointer = second->mapToGlobal(second->rect().center());
    ASSERT_EQ(XTool::run({"xdotool", "mousemove", std::to_string(pointer.x()), std::to_string(pointer.y())}),
              0);
    const std::string kept = second->window();
    // Sets the starting point: unless the second row is highlighted first, the comparison at the
    // end would not show a change.
    ASSERT_TRUE(waitFor([&] { return workspace.view()->highlighted() == kept; }, 3));
    const QString gone = first->objectName();
    // Finds the process behind the first row and ends it. The null check is needed because the
    // entry stays in the vector after the reset.
    for (auto& p : windows)
        if (p && row(*p) == first)
            p.reset();
    ASSERT_TRUE(waitFor([&] { return !workspace.view()->findChild<WindowRow*>(gone); }, 6));
    test::runFor(0.3);
    // Computed, not written down as "the third row", because the pointer may also end up between
    // rows or below the last one; then both sides have to be empty. The check before the last
    // makes sure that the rows really moved.
    const auto expected = under(pointer);
    EXPECT_NE(expected, std::optional<std::string>(kept)) << "the rows did move";
    EXPECT_EQ(workspace.view()->highlighted(), expected);
    workspace.window()->close();
}

// Filters the list back and forth, then compares two pictures of each row area: the pixels on the
// screen and the same widgets drawn anew. A region that was not repainted after rows appeared or
// vanished differs between them.
TEST_F(WorkspaceX11Test, RowsShownAndHiddenAtOnceByTheSearchArePaintedOnTheScreen) {
    std::vector<std::string> arguments;
    for (int i = 0; i < 24; ++i) {
        if (i)
            arguments.push_back("--window");
        for (std::string part :
             {std::string("--title"), (i % 2 ? "Odd " : "Even ") + std::to_string(i), std::string("--at"),
              std::string("100,100"), std::string("--size"), std::string("500x300")})
            arguments.push_back(part);
    }
    TestWindowProcess windows(arguments);
    Workspace workspace(false, displays, &*services, loop);
    workspace.sync(std::nullopt, false);
    workspace.show(false);
    ASSERT_TRUE(waitFor(
        [&] {
            // At least 24, not exactly, so that another window on the desktop does not make the
            // wait fail.
            return workspace.view()->findChildren<WindowRow*>().size() >= 24 &&
                   workspace.window()->isActiveWindow();
        },
        6));
    // Away from every row and button: no hover look.
    ASSERT_EQ(XTool::run({"xdotool", "mousemove", "0", "0"}), 0);
    auto* field = workspace.view()->findChild<QLineEdit*>("searchField");
    ASSERT_NE(field, nullptr);
    QWidget* window = workspace.window();
    // Half of the rows go, come back, then nearly all go and come back, so both hiding and showing
    // are covered. Taken as a part of the title, "Even 2" fits Even 2, Even 20 and Even 22.
    for (const char* search : {"Odd", "", "Even 2", ""}) {
        SCOPED_TRACE(search);
        field->setText(search);
        test::runFor(0.4);
        // What the screen shows of each column's rows against the rows drawn afresh.
        for (auto* rows : workspace.view()->findChildren<QScrollArea*>("rows")) {
            if (!rows->isVisible())
                continue;
            // The visible part of the scroll area in the window's coordinates. Both pictures are
            // cut with this one rectangle, so they cover the same pixels.
            const QRect area(rows->viewport()->mapTo(window, QPoint(0, 0)), rows->viewport()->size());
            const QImage shown =
                window->screen()
                    ->grabWindow(window->winId(), area.x(), area.y(), area.width(), area.height())
                    .toImage()
                    .convertToFormat(QImage::Format_RGB32);
            // `grab` makes the widgets paint themselves into a pixmap, whatever the screen holds.
            // Both images are brought to RGB32 first, so that a different pixel format does not
            // count as a difference.
            const QImage drawn = window->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(shown.size(), drawn.size());
            EXPECT_TRUE(shown == drawn) << "the screen shows the rows as they are";
        }
    }
    workspace.window()->close();
}

} // namespace
} // namespace lumaro
