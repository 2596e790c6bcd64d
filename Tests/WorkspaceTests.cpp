// The overview window on an in-memory desktop: columns and rows, moves, refresh while scanning, closing.
#include "Fakes/FakeDesktop.h"
#include "Fakes/FakeDisplaySource.h"
#include "Fakes/ThreadSafeTrust.h"
#include "Overview/ChooseButton.h"
#include "Overview/DisplayMap.h"
#include "Overview/WindowRow.h"
#include "Overview/Workspace.h"
#include "Qt/Defaults.h"
#include "Qt/QtMainLoop.h"
#include "Support/EventLoop.h"
#include "Support/ScopedSystemFont.h"
#include "Support/TestSupport.h"
#include "Support/TwoScreenDesktop.h"
#include "Support/TwoScreens.h"
#include "Widgets/ElidedLabel.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <functional>
#include <map>

using namespace lumaro;
using lumaro::test::builtin;
using lumaro::test::builtinId;
using lumaro::test::external;
using lumaro::test::externalId;
using lumaro::test::FakeDisplaySource;
using lumaro::test::ScopedEnv;
using lumaro::test::TempDir;

namespace {

// Runs Workspace on a fake desktop, fake displays and fake trust, and checks the model, the
// widgets and the accessibility nodes that come out. A test changes the desktop and lets a scan
// run; the scan fills the model and the view follows it, so widgets are found by object names
// built from screen and window ids. open returns a workspace with one finished scan and a window
// that is built but not shown, and show(false) makes it visible. Scans run on the event loop, so a
// test waits for the scan or for loading to end before it reads results.
class WorkspaceTest : public testing::Test, protected test::TwoScreenDesktop {
protected:
    // Window 100 lies on the built-in screen and 200 on the external one, which spans 1512 to
    // 3432. Window 300 at x 5000 is on neither and becomes the one "other entry". The empty title
    // of 200 makes its row fall back to the app's name and the window's size.
    void SetUp() override {
        app(6, "Editor");
        app(7, "Terminal");
        desktop.add({.pid = 6, .number = 100, .frame = {100, 100, 600, 400}, .title = "Notes"});
        desktop.add({.pid = 7, .number = 200, .frame = {1700, 100, 800, 600}, .title = ""});
        desktop.add({.pid = 7, .number = 300, .frame = {5000, 100, 300, 200}, .title = "Far away"});
    }

    // The arguments are set before the workspace is made, so it sees them from the start. It works
    // on the fixture's displays, services and loop, which outlive it because the test holds it in
    // a local variable.
    std::unique_ptr<Workspace> open(std::vector<std::string> arguments = {"Lumaro"}) {
        services.arguments = std::move(arguments);
        auto workspace = std::make_unique<Workspace>(false, displays, &services, loop);
        workspace->sync(externalId, false);
        workspace->show(true);
        QCoro::waitFor(workspace->scan());
        return workspace;
    }

    static bool waitFor(const std::function<bool()>& condition, double seconds = 5) {
        return test::waitFor(condition, seconds);
    }

    // Gives null when the name or the type does not match, so a wrong T looks the same as a
    // missing widget.
    template <class T> static T* find(const Workspace& w, const std::string& name) {
        return w.view()->findChild<T*>(QString::fromStdString(name));
    }
    // A missing label gives a marker text, so the comparison fails with a readable message instead
    // of following a null pointer.
    static QString text(const QWidget* parent, const char* name) {
        auto* label = parent->findChild<QLabel*>(name);
        return label ? label->text() : QString("<none>");
    }

    // One fake desktop fills the first three places, so what a move writes is what the next scan
    // reads.
    DesktopServices services{desktop, desktop, desktop, trust, trust, {"Lumaro"}};
    QtMainLoop loop;
};

TEST_F(WorkspaceTest, ColumnsAndRowsShowTheDesktop) {
    auto workspace = open();
    ASSERT_NE(workspace->view(), nullptr);
    EXPECT_FALSE(workspace->window()->isVisible()) << "verify builds the window without showing it";
    const DesktopModel& model = workspace->model;
    ASSERT_EQ(model.screens().size(), 2u);
    EXPECT_EQ(model.screens()[1].frame, (Rect{1512, 0, 1920, 1080}));
    EXPECT_EQ(model.windows().size(), 3u);

    // The model holds three windows but the subtitle counts two: the one on no screen is counted
    // by the "Other entries" button instead.
    EXPECT_EQ(text(workspace->view(), "subtitle"), QString::fromUtf8("2 displays  \u00b7  2 windows"));
    EXPECT_EQ(text(workspace->view(), "status"), QString::fromUtf8("AI display \u00b7 DELL U2720Q"));

    auto* left = find<QWidget>(*workspace, "column-" + builtinId);
    auto* right = find<QWidget>(*workspace, "column-" + externalId);
    ASSERT_TRUE(left && right);
    EXPECT_EQ(text(left, "columnDetail"), QString::fromUtf8("1512 \u00d7 982  \u00b7  1 window"));
    auto* choose = left->findChild<ChooseButton*>("choose");
    EXPECT_EQ(choose->text(), "Set as AI display");
    // The name is the same whether or not the display is chosen. What tells them apart for a
    // screen reader is the selected state.
    EXPECT_EQ(choose->accessibleName(), "MacBook, AI display");
    EXPECT_FALSE(choose->chosen());
    EXPECT_FALSE(choose->isCheckable()) << "a click chooses; it toggles nothing";
    auto* chosen = right->findChild<ChooseButton*>("choose");
    EXPECT_EQ(chosen->text(), "AI display");
    EXPECT_TRUE(chosen->chosen());

    auto* notes = left->findChild<QWidget*>("row-server-6-100");
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->accessibleName(), "Notes, Editor \u00b7 On desktop");
    auto* untitled = right->findChild<QWidget*>("row-server-7-200");
    ASSERT_NE(untitled, nullptr);
    EXPECT_EQ(untitled->accessibleName(), QString::fromUtf8("Terminal, 800 \u00d7 600 \u00b7 On desktop"));

    auto* other = find<QPushButton>(*workspace, "otherEntries");
    // isHidden is asked, not isVisible: in a window that is not shown, isVisible is false for all
    // widgets, while isHidden still tells which ones were hidden on purpose.
    EXPECT_FALSE(other->isHidden());
    EXPECT_EQ(other->text(), "Other entries (1)");

    auto* map = workspace->view()->map();
    QAccessibleInterface* seen = QAccessible::queryAccessibleInterface(map);
    ASSERT_NE(seen, nullptr);
    EXPECT_TRUE(seen->state().invisible) << "the map is a picture only";
}

TEST_F(WorkspaceTest, TheSearchFiltersColumnsAndCounts) {
    auto workspace = open();
    // "EDIT" matches the app name Editor whatever the case, so Notes stays although its title
    // lacks the text. Both Terminal windows drop out, which also takes the other entries to 0.
    workspace->view()->findChild<QLineEdit*>("searchField")->setText("EDIT");
    EXPECT_EQ(text(workspace->view(), "subtitle"), QString::fromUtf8("2 displays  \u00b7  1 window"));
    auto* right = find<QWidget>(*workspace, "column-" + externalId);
    EXPECT_EQ(text(right, "empty"), "No matches");
    EXPECT_EQ(find<QPushButton>(*workspace, "otherEntries")->text(), "Other entries (0)");
    EXPECT_FALSE(find<QToolButton>(*workspace, "clearSearch")->isHidden());
    find<QToolButton>(*workspace, "clearSearch")->click();
    EXPECT_EQ(workspace->view()->search(), "");
}

TEST_F(WorkspaceTest, TheMoveMenuMovesTheWindowAndTheNextScanShowsIt) {
    auto workspace = open();
    auto* row = find<QWidget>(*workspace, "row-server-6-100");
    ASSERT_NE(row, nullptr);
    auto* move = row->findChild<QToolButton*>("move");
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->accessibleName(), "Move Notes to");
    EXPECT_EQ(move->toolTip(), "Move window");
    EXPECT_EQ(move->findChild<QMenu*>(), nullptr) << "the menu is made when it opens";
    // The click must return while the menu is open, or the test could not look into it.
    move->click();
    auto* menu = move->findChild<QMenu*>("moveMenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->accessibleName(), "Move Notes to");
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 1) << "only the other available display";
    EXPECT_EQ(actions[0]->text(), "DELL U2720Q");
    actions[0]->trigger();

    // Centred in the monitor's visible frame at its own size.
    const Rect moved{2172, 340, 600, 400};
    // The monitor's middle is 1512 + 1920 / 2 = 2472 across and 540 down. Less half the window,
    // 300 and 200, that gives 2172 and 340.
    ASSERT_TRUE(waitFor([&] {
        for (const DeskWindow& w : workspace->model.windows())
            if (w.id == "server-6-100")
                return w.frame == moved;
        return false;
    }));
    EXPECT_EQ(desktop.find(100)->frame, moved);
    EXPECT_EQ(workspace->model.message(), "");
    ASSERT_NE(find<QWidget>(*workspace, "column-" + externalId)->findChild<QWidget*>("row-server-6-100"),
              nullptr);
}

TEST_F(WorkspaceTest, AMoveThatIsNotConfirmedSaysSo) {
    auto workspace = open();
    desktop.failWrite(100, AccessAttribute::position, {AccessError::Kind::cannotComplete, "slow"});
    DeskWindow notes;
    // Taken as a copy, because scans replace the model's list while the test still needs this
    // window.
    for (const DeskWindow& w : workspace->model.windows())
        if (w.id == "server-6-100")
            notes = w;
    workspace->model.move(notes, externalId);
    const std::string notice = "Position not confirmed. Check window and display.";
    ASSERT_TRUE(waitFor([&] { return workspace->model.message() == notice; }));
    // The notice is read from the view after the scan that follows the move, which shows that this
    // scan does not wipe it.
    ASSERT_TRUE(waitFor([&] { return !workspace->model.loading(); }));
    EXPECT_EQ(text(workspace->view(), "access"), QString::fromStdString(notice));
    workspace->model.move(notes, "no-such-display");
    workspace->model.refresh();
    EXPECT_EQ(workspace->model.message(), "") << "refresh clears the notice";
}

TEST_F(WorkspaceTest, WithoutAccessNoRowOffersAMove) {
    auto workspace = open({"Lumaro", "--without-access"});
    EXPECT_EQ(workspace->model.scope(), WindowAccess::none);
    EXPECT_EQ(workspace->view()->findChildren<QToolButton*>("move").size(), 0);
    EXPECT_EQ(text(workspace->view(), "access"), "Choose apps for automatic routing.");
}

TEST_F(WorkspaceTest, RefreshDoesNothingWhileAScanRuns) {
    auto workspace = open();
    auto* refresh = find<QToolButton>(*workspace, "refresh");
    EXPECT_TRUE(refresh->isEnabled());
    // Loading is set before refresh returns, while the scan itself needs the event loop. Nothing
    // turns the loop up to the wait below, so the scan surely still runs for the checks in
    // between.
    workspace->model.refresh();
    ASSERT_TRUE(workspace->model.loading());
    EXPECT_FALSE(refresh->isEnabled());
    // An accepted refresh clears the message, so a text that survives shows that the call was
    // turned away at once.
    workspace->model.setMessage("standing");
    workspace->model.refresh();
    EXPECT_EQ(workspace->model.message(), "standing") << "not even the message is cleared";
    ASSERT_TRUE(waitFor([&] { return !workspace->model.loading(); }));
    EXPECT_TRUE(refresh->isEnabled());
}

TEST_F(WorkspaceTest, ClosingDuringAScanDropsItsResult) {
    auto workspace = open();
    workspace->show(false);
    ASSERT_TRUE(workspace->window()->isVisible());
    // Showing the window can start a scan of its own. It has to end first, so that the refresh
    // below is accepted and its scan includes the late window.
    ASSERT_TRUE(waitFor([&] { return !workspace->model.loading(); }));
    desktop.add({.pid = 6, .number = 101, .frame = {200, 200, 300, 300}, .title = "Late"});
    workspace->model.refresh();
    ASSERT_TRUE(workspace->model.loading());
    workspace->window()->close();
    // Closing takes the window and the listed windows away at once, without waiting for the scan
    // that is still under way.
    EXPECT_EQ(workspace->window(), nullptr);
    EXPECT_TRUE(workspace->model.windows().empty());
    ASSERT_TRUE(waitFor([&] { return !workspace->model.loading(); }));
    // Gives a result that was queued behind the end of loading time to arrive, so a late delivery
    // would be noticed.
    QTest::qWait(50);
    EXPECT_TRUE(workspace->model.windows().empty()) << "the closed window's scan is dropped";

    // Shown again: a new window and view with an empty search.
    workspace->show(false);
    ASSERT_NE(workspace->window(), nullptr);
    // Four are the three from SetUp and the late one. The dropped scan therefore did have
    // something to deliver.
    ASSERT_TRUE(waitFor([&] { return workspace->model.windows().size() == 4; }));
    EXPECT_EQ(workspace->view()->search(), "");
    workspace->window()->close();
}

TEST_F(WorkspaceTest, VerifyBuildsOneWindowThatAShowLaterShows) {
    auto workspace = open();
    OverviewWindow* first = workspace->window();
    const QRect centred = first->geometry();
    workspace->show(true);
    EXPECT_EQ(workspace->window(), first);
    EXPECT_FALSE(first->isVisible());
    workspace->show(false);
    EXPECT_EQ(workspace->window(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), "Lumaro");
    EXPECT_GE(first->minimumWidth(), 890);
    // The move by 40 would be worth saving for a window opened by the user. The events are
    // processed first, so that a save caused by the move would have happened before the check.
    first->setGeometry(centred.translated(40, 40));
    QApplication::processEvents();
    EXPECT_FALSE(Defaults(LUMARO_APP_IDENTIFIER).contains(Workspace::frameKey))
        << "a window first built for a check has no saved frame";
    first->close();
}

TEST_F(WorkspaceTest, TheWindowFirstOpensAtTheMiddleOfTheScreenLikeTheOtherWindows) {
    auto workspace = open();
    const OverviewWindow* window = workspace->window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(QRect(window->pos(), window->size()).center(),
              QGuiApplication::primaryScreen()->availableGeometry().center());
}

TEST_F(WorkspaceTest, WithoutDisplaysTheViewSaysSo) {
    // The displays go before open, so the view is built without any column.
    displays.change({});
    auto workspace = open();
    EXPECT_TRUE(workspace->model.screens().empty());
    EXPECT_FALSE(find<QWidget>(*workspace, "noDisplay")->isHidden());
    EXPECT_TRUE(workspace->view()->map()->isHidden());
    EXPECT_FALSE(find<QWidget>(*workspace, "accessLine")->isHidden());
    EXPECT_EQ(text(workspace->view(), "status"), QString::fromUtf8("AI display unavailable \u00b7 paused"));
}

} // namespace

namespace {

TEST_F(WorkspaceTest, HoveringARowHighlightsItsWindowOnTheMap) {
    auto workspace = open();
    Overview* view = workspace->view();
    auto* notes = find<QWidget>(*workspace, "row-server-6-100");
    auto* terminal = find<QWidget>(*workspace, "row-server-7-200");
    ASSERT_TRUE(notes && terminal);
    // The events are made by hand and sendEvent delivers them directly, so no real pointer or
    // visible window is needed.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(notes, &enter);
    EXPECT_EQ(view->highlighted(), "server-6-100");
    // The pointer reaches the next row before the first one hears that it left.
    QApplication::sendEvent(terminal, &enter);
    // The late leave comes from a row that is no longer highlighted. A leave may clear the
    // highlight just when it is still its own row's, or the terminal's would be lost here.
    QApplication::sendEvent(notes, &leave);
    EXPECT_EQ(view->highlighted(), "server-7-200");
    QApplication::sendEvent(terminal, &leave);
    EXPECT_EQ(view->highlighted(), std::nullopt);
}

TEST_F(WorkspaceTest, AScanChangesOnlyTheRowsOfTheWindowsThatChangedAndAnOpenMenuStaysOpen) {
    auto workspace = open();
    workspace->show(false);
    auto* notes = find<WindowRow>(*workspace, "row-server-6-100");
    ASSERT_NE(notes, nullptr);
    notes->move->click();
    // A QPointer turns null when the menu is deleted, so a menu lost with a rebuilt row is noticed
    // and not read after its end.
    const QPointer<QMenu> menu = notes->move->findChild<QMenu*>("moveMenu");
    ASSERT_TRUE(menu && menu->isVisible());

    // gone, added and renamed are row object names, and empty means that the step has no such row.
    // title is the text the renamed row must show.
    struct Step {
        const char* name;
        std::function<void()> change;
        std::string gone{}, added{}, renamed{};
        QString title{};
    };
    // The title "Now\ntitled" comes out as "Now titled", because a row shows a line break as a
    // blank.
    const std::vector<Step> steps{
        {"nothing changed", [] {}},
        {"another title changed",
         [&] { desktop.update(200, [](FakeWindow& w) { w.title = "Now\ntitled"; }); }, "", "",
         "row-server-7-200", "Now titled"},
        {"a window came",
         [&] {
             desktop.add({.pid = 6, .number = 400, .frame = {200, 300, 300, 200}, .title = "Second"});
         },
         "", "row-server-6-400"},
        {"a window went", [&] { desktop.remove(200); }, "row-server-7-200"},
        {"the menu's own window was renamed",
         [&] { desktop.update(100, [](FakeWindow& w) { w.title = "Renamed notes"; }); }, "", "",
         "row-server-6-100", "Renamed notes"},
    };
    // The steps build on each other in one workspace with the same menu open: the window added in
    // the third is still there in the fourth, which removes another one.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Holds the rows as they were before the step. A row that was deleted turns null here, and
        // one that was replaced under the same name is found by comparing pointers.
        std::map<QString, QPointer<WindowRow>> before;
        for (WindowRow* r : workspace->view()->findChildren<WindowRow*>())
            before.emplace(r->objectName(), r);
        // The shown window's poll may be scanning: this step's scan starts after it.
        ASSERT_TRUE(waitFor([&] { return !workspace->model.loading(); }));
        step.change();
        QCoro::waitFor(workspace->scan());
        for (const auto& [name, row] : before) {
            if (name.toStdString() == step.gone) {
                EXPECT_EQ(find<WindowRow>(*workspace, step.gone), nullptr);
                continue;
            }
            EXPECT_TRUE(row) << name.toStdString() << " was rebuilt";
            EXPECT_EQ(find<WindowRow>(*workspace, name.toStdString()), row.data()) << name.toStdString();
        }
        if (!step.added.empty()) {
            EXPECT_NE(find<WindowRow>(*workspace, step.added), nullptr);
        }
        if (!step.renamed.empty()) {
            auto* renamed = find<WindowRow>(*workspace, step.renamed);
            ASSERT_NE(renamed, nullptr);
            EXPECT_EQ(renamed->name->text(), step.title);
        }
        EXPECT_TRUE(menu && menu->isVisible()) << "the open move menu stays open";
    }
    EXPECT_EQ(notes->move->accessibleName(), "Move Renamed notes to");
    ASSERT_TRUE(menu);
    menu->actions()[0]->trigger();
    // The external screen starts at x 1512, so a larger x means that the window left the built-in
    // one. The menu was opened before the rename and still has to reach the same window.
    EXPECT_TRUE(waitFor([&] { return desktop.find(100)->frame.x > 1512; }))
        << "the menu moves the window the row shows";
    workspace->window()->close();
}

TEST_F(WorkspaceTest, TheSearchShowsAndHidesTheRowsOnTheTextTheyShow) {
    // The title is set before the first scan, so the row is built from the text with the line
    // break.
    desktop.update(100, [](FakeWindow& w) { w.title = "Line one\nLine two"; });
    auto workspace = open();
    workspace->show(false);
    auto* field = find<QLineEdit>(*workspace, "searchField");
    auto* notes = find<WindowRow>(*workspace, "row-server-6-100");
    auto* terminal = find<WindowRow>(*workspace, "row-server-7-200");
    ASSERT_TRUE(notes && terminal);
    const QPointer<WindowRow> kept(notes);
    struct Case {
        const char* search;
        bool notes, terminal;
    };
    // "one Line" matches across the line break, since the search sees the joined text "Line one
    // Line two". "term" and "editor" match by app name. The last case goes from no match back to
    // all rows.
    for (const Case& c : std::vector<Case>{{"one Line", true, false},
                                           {"LINE TWO", true, false},
                                           {"term", false, true},
                                           {"editor", true, false},
                                           {"nowhere", false, false},
                                           {"", true, true}}) {
        SCOPED_TRACE(c.search);
        field->setText(c.search);
        EXPECT_EQ(notes->isVisible(), c.notes);
        EXPECT_EQ(terminal->isVisible(), c.terminal);
        EXPECT_EQ(workspace->view()->shownBySearch("server-6-100"), c.notes);
    }
    EXPECT_TRUE(kept) << "searching shows and hides the rows there are";
    workspace->window()->close();
}

TEST_F(WorkspaceTest, ManyRowsShownAndHiddenAtOnceKeepTheirOrderAndPlaces) {
    // All 24 lie on the built-in screen, so their rows share one list and their y values can be
    // compared. The number in the title and the row's id both come from i.
    for (int i = 0; i < 24; ++i)
        desktop.add({.pid = 6,
                     .number = 500 + i,
                     .frame = {200, 300, 300, 200},
                     .title = (i % 2 ? "Odd " : "Even ") + std::to_string(i)});
    auto workspace = open();
    workspace->show(false);
    // Rows are made over several turns of the event loop. The last one, 500 + 23, is waited for so
    // that the first search meets them all.
    ASSERT_TRUE(waitFor([&] { return find<WindowRow>(*workspace, "row-server-6-523") != nullptr; }));
    auto* field = find<QLineEdit>(*workspace, "searchField");
    for (const char* search : {"Odd", "", "Even", "nowhere", ""}) {
        SCOPED_TRACE(search);
        field->setText(search);
        // Showing and hiding rows leaves the layout to a posted event, and the positions read
        // below are right only after it has run.
        QApplication::processEvents();
        std::vector<int> tops;
        for (int i = 0; i < 24; ++i) {
            auto* row = find<WindowRow>(*workspace, "row-server-6-" + std::to_string(500 + i));
            ASSERT_TRUE(row);
            // For "Odd" the left side is true and odd i are shown. For any other text it is false
            // and even i are shown, which fits "Even" but not "nowhere", so the check below rules
            // that one out by itself.
            const bool shown = std::string(search).empty() || (std::string(search) == "Odd") == (i % 2 == 1);
            EXPECT_EQ(row->isVisible(), shown && std::string(search) != "nowhere") << i;
            if (row->isVisible())
                tops.push_back(row->y());
        }
        // Sorted by place, neighbours must start at least 52 apart. With no row or one row shown,
        // the loop has nothing to compare.
        std::sort(tops.begin(), tops.end());
        for (std::size_t k = 1; k < tops.size(); ++k)
            EXPECT_GE(tops[k] - tops[k - 1], 52) << "the shown rows are laid out, none over another";
    }
    workspace->window()->close();
}

TEST_F(WorkspaceTest, APileOfWindowsOnTheMapLooksLikeItsTopTwo) {
    // Windows at one place: the tiles under the top two do not show, so they are not drawn; the highlighted
    // one is drawn on top of the pile.
    auto pile = [&](int from, int to) {
        // to is not included: pile(0, 2) adds 1000 and 1001, and pile(2, 30) adds 28 more at the
        // same place.
        for (int n = from; n < to; ++n)
            desktop.add({.pid = 6, .number = 1000 + n, .frame = {300, 520, 400, 300}, .title = "Pile"});
    };
    pile(0, 2);
    auto workspace = open();
    // A fixed size gives the map the same size in all pictures, which the comparison pixel by
    // pixel needs.
    workspace->window()->resize(1120, 770);
    workspace->show(false);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(workspace->window()));
    Overview* view = workspace->view();
    auto picture = [&](std::optional<std::string> lit) {
        view->setHighlighted(std::move(lit));
        return view->map()->grab().toImage();
    };
    const QImage two = picture(std::nullopt);
    const QImage twoLit = picture("server-6-1001");
    pile(2, 30);
    QCoro::waitFor(workspace->scan());
    // The last window's row is waited for, so the fill that follows the scan has reached the whole
    // pile before the next picture.
    ASSERT_TRUE(waitFor([&] { return find<WindowRow>(*workspace, "row-server-6-1029") != nullptr; }));
    EXPECT_TRUE(picture(std::nullopt) == two);
    EXPECT_TRUE(picture("server-6-1029") == twoLit);
    // Without this check, a map that ignored the highlight would pass the two comparisons above.
    EXPECT_FALSE(twoLit == two) << "the highlight shows";
    workspace->window()->close();
}

TEST_F(WorkspaceTest, TheMapIsPaintedAgainWhenTheAiDisplayOrTheBusyStateChanges) {
    // A grab paints by itself: what counts is whether the shown map is asked to paint.
    auto workspace = open();
    workspace->show(false);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(workspace->window()));
    QWidget* map = workspace->view()->map();
    const QImage before = map->grab().toImage();
    struct Paints : QObject {
        int count = 0;
        // Returning false passes the event on, so the map still paints while it is being counted.
        bool eventFilter(QObject*, QEvent* event) override {
            count += event->type() == QEvent::Paint;
            return false;
        }
    } paints;
    map->installEventFilter(&paints);
    // The workspace starts with the external display and not busy. The first step changes the
    // display, the second just the busy state, and the third both.
    for (const auto& [selected, busy] :
         {std::pair{builtinId, false}, std::pair{builtinId, true}, std::pair{externalId, false}}) {
        // Paints still due from the step before arrive during this wait and are then reset, so
        // what is counted belongs to the sync below.
        QTest::qWait(50);
        paints.count = 0;
        workspace->sync(selected, busy);
        EXPECT_TRUE(waitFor([&] { return paints.count > 0; }, 2)) << selected << (busy ? " busy" : "");
        if (selected == builtinId && !busy)
            EXPECT_FALSE(map->grab().toImage() == before) << "the chosen display shows on the map";
    }
    map->removeEventFilter(&paints);
    workspace->window()->close();
}

TEST_F(WorkspaceTest, TheHeadersSymbolButtonsHoldTheirSymbolsAtEveryFontSize) {
    test::ScopedSystemFont system;
    for (const double points : {13.0, 40.0}) {
        // The size is set before the window is opened, so the header is built with it.
        system.setPoints(points);
        auto workspace = open();
        workspace->show(false);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(workspace->window()));
        find<QLineEdit>(*workspace, "searchField")->setText("x"); // the clear button shows
        QApplication::processEvents();
        for (const char* name : {"refresh", "clearSearch"}) {
            auto* button = find<QToolButton>(*workspace, name);
            ASSERT_TRUE(button) << name;
            // The symbol's wanted size is used, not its present one: a layout that squeezed the
            // symbol into the button would otherwise pass at 40 points.
            for (const QWidget* symbol : button->findChildren<QWidget*>())
                EXPECT_TRUE(button->rect().contains(QRect(symbol->geometry().topLeft(), symbol->sizeHint())))
                    << name << " at " << points;
            EXPECT_GE(button->width(), 44) << name;
        }
        workspace->window()->close();
    }
}

TEST_F(WorkspaceTest, TabRunsThroughTheHeaderTheColumnsAndTheFooterInTheirOrder) {
    auto workspace = open();
    workspace->show(false);
    // A widget takes the keyboard focus only in the active window, and the Tab keys below go to
    // whatever has the focus.
    QApplication::setActiveWindow(workspace->window());
    auto* field = find<QLineEdit>(*workspace, "searchField");
    field->setFocus();
    ASSERT_TRUE(waitFor([&] { return field->hasFocus(); }));
    // Rows made after the footer, by the first scan, still come before it.
    ASSERT_TRUE(waitFor([&] { return !workspace->model.loading(); }));
    desktop.add({.pid = 6, .number = 400, .frame = {200, 300, 300, 200}, .title = "Later"});
    QCoro::waitFor(workspace->scan());
    QStringList stops;
    // The search field has the focus at the start, so it comes ninth, and the tenth Tab shows that
    // the round closes at Refresh.
    for (int i = 0; i < 10; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* at = QApplication::focusWidget();
        stops << (at ? QAccessible::queryAccessibleInterface(at)->text(QAccessible::Name)
                     : QString("<nothing>"));
    }
    const QStringList expected{"Refresh",
                               "MacBook, AI display",
                               "Move Notes to",
                               "Move Later to",
                               "DELL U2720Q, AI display",
                               "Move Terminal to",
                               "Other entries (1)",
                               "Set up app access",
                               "App or window title",
                               "Refresh"};
    // Joined into one text, so a failure prints the whole route and not just the first stop that
    // differs.
    EXPECT_EQ(stops.join(" / ").toStdString(), expected.join(" / ").toStdString());
    workspace->window()->close();
}

TEST_F(WorkspaceTest, OtherEntriesOpenInAPopupWithoutMoveMenus) {
    auto workspace = open();
    workspace->show(false);
    auto* other = find<QPushButton>(*workspace, "otherEntries");
    other->click();
    ASSERT_TRUE(workspace->view()->showExtra());
    QWidget* popup = workspace->view()->extraPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->size(), QSize(370, 400));
    ASSERT_NE(popup->findChild<QWidget*>("row-server-7-300"), nullptr);
    EXPECT_EQ(popup->findChildren<QToolButton*>("move").size(), 0);
    // A popup is no child of the application's node: the view's node holds it while it shows.
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(workspace->view());
    QAccessibleInterface* last = view->child(view->childCount() - 1);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->object(), popup);
    EXPECT_EQ(last->text(QAccessible::Name), "Other entries");
    EXPECT_TRUE(waitFor([&] { return popup->hasFocus(); }, 2)) << "the popup takes the keyboard";
    other->click();
    EXPECT_FALSE(workspace->view()->showExtra());
    workspace->window()->close();
}

TEST_F(WorkspaceTest, ManyDisplaysKeepTheirMinimumWidthAndScroll) {
    // Five screens of 1000 side by side, with ids ID-0 to ID-4 that name their columns.
    std::vector<ScreenInfo> five;
    for (int i = 0; i < 5; ++i)
        five.push_back({"Screen " + std::to_string(i),
                        {1000.0 * i, 0, 1000, 800},
                        {1000.0 * i, 0, 1000, 800},
                        "ID-" + std::to_string(i),
                        false,
                        false});
    displays.change(five);
    auto workspace = open();
    workspace->show(false);
    workspace->window()->resize(1000, 770);
    QApplication::processEvents();
    auto* columns = find<QWidget>(*workspace, "column-ID-0");
    ASSERT_NE(columns, nullptr);
    // Five columns of 255 need 1275, more than the window's 1000, so they stay at that width and
    // scroll. At 1800 there is up to 360 for each, and the columns grow.
    EXPECT_EQ(columns->width(), 255);
    workspace->window()->resize(1800, 770);
    QApplication::processEvents();
    EXPECT_GT(find<QWidget>(*workspace, "column-ID-0")->width(), 255);
    workspace->window()->close();
}

} // namespace

namespace {

// What a screen reader learns about one element. Equality takes in all three fields, and the
// stream operator is what GoogleTest uses to print the lists when they differ.
struct Node {
    QAccessible::Role role;
    QString name;
    bool selected = false;

    friend bool operator==(const Node&, const Node&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Node& n) {
        return out << "{role " << n.role << ", \"" << n.name.toStdString() << "\""
                   << (n.selected ? ", selected" : "") << "}";
    }
};

/// Every named or pressable node below `root` that is not hidden, depth first, as a screen reader walks them;
/// containers without a name are passed through.
void walk(QAccessibleInterface* root, std::vector<Node>& out, int& unnamed) {
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface* child = root->child(i);
        // Skipping an invisible node skips all that lies below it as well.
        if (!child || child->state().invisible)
            continue;
        const QString name = child->text(QAccessible::Name);
        // A scroll bar passes as a container even without children, so that it is not counted as
        // an unnamed control.
        const bool container = child->childCount() > 0 || child->role() == QAccessible::ScrollBar;
        if (!name.isEmpty())
            out.push_back({child->role(), name, bool(child->state().selected)});
        else if (!container)
            ++unnamed;
        // Named nodes are entered too: a display's group has a name, and its rows and buttons lie
        // below it.
        walk(child, out, unnamed);
    }
}

TEST_F(WorkspaceTest, AssistiveToolsMeetEveryTextAndControlOnceAndNoDrawing) {
    auto workspace = open();
    workspace->show(false);
    std::vector<Node> nodes;
    int unnamed = 0;
    walk(QAccessible::queryAccessibleInterface(workspace->view()), nodes, unnamed);
    using R = QAccessible::Role;
    // The order counts as well as the content, for it is the order of reading. One entry alone is
    // selected, the button of the chosen display, and the window on no screen appears just as a
    // count.
    const std::vector<Node> expected{
        {R::Heading, "Window overview"},
        {R::StaticText, QString::fromUtf8("2 displays  \u00b7  2 windows")},
        {R::EditableText, "App or window title"},
        {R::Button, "Refresh"},
        {R::Grouping, "MacBook"},
        {R::StaticText, "1   MacBook"},
        {R::StaticText, QString::fromUtf8("1512 \u00d7 982  \u00b7  1 window")},
        {R::Button, "MacBook, AI display"},
        {R::ListItem, QString::fromUtf8("Notes, Editor \u00b7 On desktop")},
        {R::Button, "Move Notes to"},
        {R::Grouping, "DELL U2720Q"},
        {R::StaticText, "2   DELL U2720Q"},
        {R::StaticText, QString::fromUtf8("1920 \u00d7 1080  \u00b7  1 window")},
        {R::Button, "DELL U2720Q, AI display", true},
        {R::ListItem, QString::fromUtf8("Terminal, 800 \u00d7 600 \u00b7 On desktop")},
        {R::Button, "Move Terminal to"},
        {R::StaticText, QString::fromUtf8("AI display \u00b7 DELL U2720Q")},
        {R::StaticText, "Switching closes AI windows."},
        {R::Button, "Other entries (1)"},
        {R::StaticText, "Lumaro has access to all apps."},
        {R::Button, "Set up app access"},
    };
    EXPECT_EQ(nodes, expected);
    EXPECT_EQ(unnamed, 0) << "drawn symbols, dividers and the map have no node";
    workspace->window()->close();
}

} // namespace

namespace {

TEST_F(WorkspaceTest, AnIncompleteScanShowsItsNoticeButLeavesTheMoveNotice) {
    auto workspace = open();
    const std::string incomplete = "Some apps are not responding. The list may be incomplete.";
    const std::string move = "Position not confirmed. Check window and display.";
    desktop.setUnresponsive(6, true);
    // The message has room for one notice. The one about the move stands already, so the
    // incomplete scan must not write over it; once it is emptied, the same scan result shows its
    // own.
    workspace->model.setMessage(move);
    QCoro::waitFor(workspace->scan());
    EXPECT_EQ(workspace->model.message(), move);
    workspace->model.setMessage("");
    QCoro::waitFor(workspace->scan());
    EXPECT_EQ(workspace->model.message(), incomplete);
    // With all apps answering again, the scan finds its own notice standing and removes it without
    // a refresh by the user.
    desktop.setUnresponsive(6, false);
    QCoro::waitFor(workspace->scan());
    EXPECT_EQ(workspace->model.message(), "") << "the next complete scan takes it away";
}

} // namespace

namespace {

TEST_F(WorkspaceTest, TheWindowComesBackWhereTheUserLeftItButAVerifyBuildDoesNot) {
    const QRect placed(200, 120, 1000, 720);
    {
        // The block ends this workspace before the next one is made, so the frame can reach the
        // later ones only through what was saved.
        Workspace first(false, displays, &services, loop);
        first.sync(std::nullopt, false);
        first.show(false);
        first.window()->setGeometry(placed);
        // Lets the new geometry arrive as an event before the window closes.
        QApplication::processEvents();
        first.window()->close();
    }
    {
        Workspace again(false, displays, &services, loop);
        again.sync(std::nullopt, false);
        again.show(true);
        // Built after a frame was saved, yet it opens at the default size. The workspace below
        // still finds the saved frame, so this build did not write over it either.
        EXPECT_EQ(again.window()->size(), QSize(1120, 770)) << "a verify build keeps the centred default";
    }
    Workspace shown(false, displays, &services, loop);
    shown.sync(std::nullopt, false);
    shown.show(false);
    EXPECT_EQ(shown.window()->geometry(), placed);
    shown.window()->close();
}

} // namespace

namespace {

TEST_F(WorkspaceTest, TheDarkAppearanceTakesMintWhereTheLightOneTakesTheAccent) {
    auto workspace = open();
    auto* status = find<QLabel>(*workspace, "status");
    EXPECT_EQ(status->palette().color(QPalette::WindowText).name(), "#0e6b66") << "the theme accent";

    // No system setting is changed: a light text on a dark window in the palette is what makes the
    // appearance dark.
    QPalette dark = workspace->window()->palette();
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, QColor(240, 240, 240));
    dark.setColor(QPalette::Base, QColor(45, 45, 45));
    // The palette goes to the window alone and reaches the labels and buttons as Qt passes it
    // down. The widgets have to pick their colours again when it arrives.
    workspace->window()->setPalette(dark);
    // In decimal these are 102, 212 and 207, the same colour as the style sheet text below.
    const QColor mint(0x66, 0xd4, 0xcf);
    EXPECT_EQ(find<QLabel>(*workspace, "status")->palette().color(QPalette::WindowText), mint);
    const QString css = "rgba(102,212,207,1.000)";
    EXPECT_TRUE(find<QPushButton>(*workspace, "grant")->styleSheet().contains(css));
    EXPECT_TRUE(find<QPushButton>(*workspace, "otherEntries")->styleSheet().contains(css));
    auto* chosen = find<QWidget>(*workspace, "column-" + externalId)->findChild<QPushButton*>("choose");
    EXPECT_TRUE(chosen->styleSheet().contains("background: " + css));
    EXPECT_TRUE(chosen->styleSheet().contains("color: rgba(0,0,0,1.000)")) << "black on mint";
}

} // namespace

namespace {

TEST_F(WorkspaceTest, CtrlRRescansButNotWhileAScanRuns) {
    auto workspace = open();
    workspace->show(false);
    OverviewWindow* window = workspace->window();
    // Shortcuts work in the active window, so the keys are sent only after it has become active.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // A scan begun by showing the window would make the first key press do nothing, so it has to
    // end first.
    ASSERT_TRUE(waitFor([&] { return !workspace->model.loading(); }));
    workspace->model.setMessage("standing");
    QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(workspace->model.loading()) << "the shortcut starts a scan";
    EXPECT_EQ(workspace->model.message(), "");
    // Set again because the accepted key press cleared it. If it survives the second press, that
    // press did nothing.
    workspace->model.setMessage("standing");
    QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(workspace->model.message(), "standing") << "the refresh button is disabled, and so is its key";
    ASSERT_TRUE(waitFor([&] { return !workspace->model.loading(); }));
    window->close();
}

} // namespace

namespace {

/// A square icon of one colour.
IconImage plainIcon(int edge, uint32_t argb) {
    // The edge is widened before it is multiplied, so the product is not limited to the range of
    // int.
    return {edge, edge, std::vector<uint32_t>(static_cast<std::size_t>(edge) * edge, argb)};
}

int count(const std::vector<int32_t>& list, int32_t pid) {
    return static_cast<int>(std::count(list.begin(), list.end(), pid));
}

TEST_F(WorkspaceTest, IconsAreKeptWhileTheirProcessHasWindowsAndAskedForOnlyWhenMissing) {
    desktop.setIcon(6, plainIcon(16, 0xFFFF0000));
    auto workspace = open();
    const DesktopModel& model = workspace->model;
    // Icons are kept by process, not by window, so the two windows of process 7 share one entry
    // and one request.
    ASSERT_TRUE(model.icons.contains(6));
    EXPECT_EQ(model.icons.at(6).pixel(0, 0), 0xFFFF0000u);
    EXPECT_FALSE(model.icons.contains(7)) << "a process without an icon is left out";
    EXPECT_EQ(count(desktop.iconRequests(), 6), 1);
    EXPECT_EQ(count(desktop.iconRequests(), 7), 1) << "asked once, though it owns two windows";

    // Kept from the last scan, not asked again; a process left out is asked again.
    desktop.setIcon(6, plainIcon(16, 0xFF00FF00));
    // Both icons change before one scan: process 6 keeps its red one because it is stored, while
    // process 7 had none and is asked again.
    desktop.setIcon(7, plainIcon(16, 0xFF0000FF));
    QCoro::waitFor(workspace->scan());
    EXPECT_EQ(model.icons.at(6).pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(count(desktop.iconRequests(), 6), 1);
    ASSERT_TRUE(model.icons.contains(7));
    EXPECT_EQ(model.icons.at(7).pixel(0, 0), 0xFF0000FFu);

    // Dropped with the process's last window; read afresh when it has one again.
    desktop.remove(100);
    QCoro::waitFor(workspace->scan());
    EXPECT_FALSE(model.icons.contains(6));
    desktop.add({.pid = 6, .number = 101, .frame = {100, 100, 600, 400}, .title = "Back"});
    QCoro::waitFor(workspace->scan());
    ASSERT_TRUE(model.icons.contains(6));
    // Green was set two scans ago and shows only now, which proves that the old entry was dropped
    // and not hidden.
    EXPECT_EQ(model.icons.at(6).pixel(0, 0), 0xFF00FF00u);

    workspace->show(false);
    workspace->window()->close();
    EXPECT_TRUE(model.icons.empty()) << "closing the window forgets every icon";
}

TEST_F(WorkspaceTest, RowsAndTilesShowTheIconStretchedElseTheWindowSymbol) {
    // An opaque colour the pictures can be searched for by exact value.
    const QRgb magenta = 0xFFFF00FF;
    // Not square: the square frame stretches it.
    desktop.setIcon(6, IconImage{4, 2, std::vector<uint32_t>(8, magenta)});
    auto workspace = open();
    auto* notes = find<QWidget>(*workspace, "row-server-6-100");
    auto* terminal = find<QWidget>(*workspace, "row-server-7-200");
    ASSERT_TRUE(notes && terminal);
    auto* icon = notes->findChild<QLabel*>("icon");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->size(), QSize(Overview::rowIcon, Overview::rowIcon));
    const QImage shown = icon->pixmap().toImage();
    ASSERT_FALSE(shown.isNull());
    // The expected size is built from the picture's own width and not from rowIcon, because on a
    // screen with scaled pixels the picture can be larger than the label.
    EXPECT_EQ(shown.size(), shown.size().width() * QSize(1, 1)) << "stretched to a square";
    // The top right corner decides it: a 4 × 2 icon that kept its shape would leave the top and
    // bottom of the square empty.
    EXPECT_EQ(shown.pixel(shown.width() - 1, 0), magenta);
    EXPECT_EQ(notes->findChild<QWidget*>("macwindow"), nullptr);
    EXPECT_EQ(terminal->findChild<QLabel*>("icon"), nullptr);
    EXPECT_NE(terminal->findChild<QWidget*>("macwindow"), nullptr);

    // The map's tile of the window carries the same picture.
    workspace->window()->resize(1120, 770);
    workspace->window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(workspace->window()));
    const QImage map = workspace->view()->map()->grab().toImage();
    int painted = 0;
    for (int y = 0; y < map.height(); ++y)
        for (int x = 0; x < map.width(); ++x)
            painted += map.pixel(x, y) == magenta;
    // The full tile would be 22 × 22 = 484 pixels. The limit of 100 leaves room for edges that
    // blend with what is around them.
    EXPECT_GT(painted, 100) << "about 22 × 22 points of the icon";
    workspace->window()->close();
}

TEST_F(WorkspaceTest, AnIconSetAfterItsWindowWasListedShowsWithTheNextScan) {
    auto workspace = open();
    ASSERT_EQ(find<QWidget>(*workspace, "row-server-6-100")->findChild<QLabel*>("icon"), nullptr);
    desktop.setIcon(6, plainIcon(16, 0xFFFF0000));
    QCoro::waitFor(workspace->scan());
    // Looked up again, since a row that gains an icon may have been built anew.
    auto* notes = find<QWidget>(*workspace, "row-server-6-100");
    ASSERT_NE(notes, nullptr);
    EXPECT_NE(notes->findChild<QLabel*>("icon"), nullptr) << "the windows are the same, the icon is new";
}

} // namespace

namespace {

/// `count` windows, every other one on the external display, titled with `tag`.
std::vector<DeskWindow> manyWindows(int count, const std::string& tag) {
    std::vector<DeskWindow> windows;
    // Even i go to x 100 on the built-in screen and odd i to x 1700 on the external one, so both
    // columns fill at the same time. The ids depend on i alone: two calls with different tags give
    // windows with the same ids.
    for (int i = 0; i < count; ++i)
        windows.push_back({.id = "server-6-" + std::to_string(1000 + i),
                           .pid = 6,
                           .app = "Editor",
                           .title = tag + " " + std::to_string(i),
                           .frame = i % 2 ? Rect{1700, 100, 600, 400} : Rect{100, 100, 600, 400},
                           .state = DeskWindow::State::visible,
                           .movable = true});
    return windows;
}

/// What the view shows of its rows and counts: the counts, then each column's rows in the list's order (the
/// window is never shown, so their places say nothing).
std::vector<std::string> shownRows(const Workspace& workspace) {
    const Overview* view = workspace.view();
    auto label = [](const QWidget* parent, const char* name) {
        return parent->findChild<QLabel*>(name)->text().toStdString();
    };
    std::vector<std::string> lines{label(view, "subtitle"),
                                   view->findChild<QPushButton*>("otherEntries")->text().toStdString()};
    for (const DeskScreen& screen : workspace.model.screens()) {
        auto* column = view->findChild<QWidget*>(QString::fromStdString("column-" + screen.id));
        auto* list = column->findChild<QWidget*>("rowList");
        lines.push_back(screen.id + ": " + label(column, "columnDetail") +
                        (list->isHidden() ? " hidden" : ""));
        // The layout also holds items that are no rows, and items without a widget. qobject_cast
        // gives null for both, so they are passed over.
        for (int i = 0; i < list->layout()->count(); ++i)
            if (auto* row = qobject_cast<WindowRow*>(list->layout()->itemAt(i)->widget()))
                lines.push_back(row->objectName().toStdString() + " " + row->name->text().toStdString() +
                                (row->isHidden() ? " hidden" : ""));
    }
    return lines;
}

TEST_F(WorkspaceTest, AFirstFillMadeInSlicesEndsWithTheRowsOfAFillInOnePass) {
    // Three full slices and a rest of 7, so the fill needs several turns and ends with a slice
    // that is not full.
    const int count = 3 * static_cast<int>(Overview::rowsPerTurn) + 7;
    // The final windows: made rows and rows still to make renamed, some gone, two new, two swapped.
    std::vector<DeskWindow> changed = manyWindows(count, "Window");
    // The titles are changed before anything is erased, because erasing shifts the positions
    // behind it.
    changed[4].title = "Renamed early";
    changed[count - 3].title = "Renamed late";
    // The later one goes first, so that the second erase still counts from an unshifted start.
    changed.erase(changed.begin() + count - 10);
    changed.erase(changed.begin() + 1);
    // Window 1 is gone by now, so these places hold windows 0 and 3. On the built-in screen,
    // window 2 then comes before window 0.
    std::swap(changed[0], changed[2]);
    for (DeskWindow w : manyWindows(2, "New")) {
        // manyWindows starts its ids at 1000 again, so without the ending the new windows would
        // share ids with the old ones.
        w.id += "-new";
        changed.push_back(w);
    }
    struct Case {
        const char* name;
        /// What happens after the first slice; the windows and search it leaves.
        std::function<void(Workspace&)> meanwhile;
        std::vector<DeskWindow> windows;
        QString search{};
    };
    const std::vector<Case> cases{
        {"nothing meanwhile", [](Workspace&) {}, manyWindows(count, "Window")},
        {"a scan changed the windows", [&](Workspace& w) { w.model.setWindows(changed); }, changed},
        {"a search was typed",
         [](Workspace& w) { w.view()->findChild<QLineEdit*>("searchField")->setText("1"); },
         manyWindows(count, "Window"), "1"},
        {"the window closed and opened again",
         [&](Workspace& w) {
             w.window()->close();
             EXPECT_EQ(w.window(), nullptr);
             // Turns left over from the closed window's fill get time to run here. The new view
             // must still have no rows after that.
             QTest::qWait(20);
             w.show(true);
             EXPECT_TRUE(w.view()->findChildren<WindowRow*>().empty());
             w.model.setWindows(changed);
         },
         changed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sliced = std::make_unique<Workspace>(false, displays, &services, loop);
        sliced->sync(externalId, false);
        sliced->show(true);
        sliced->model.setWindows(manyWindows(count, "Window"));
        // Checked without running the event loop in between: setWindows makes the first slice
        // itself and leaves the rest to later turns.
        EXPECT_TRUE(sliced->view()->filling());
        EXPECT_EQ(sliced->view()->findChildren<WindowRow*>().size(), Overview::rowsPerTurn)
            << "one slice a turn, shared by the columns";
        EXPECT_TRUE(sliced->view()->findChild<QWidget*>("rowList")->isHidden())
            << "the rows are made in the hidden list";
        EXPECT_EQ(shownRows(*sliced)[0], "2 displays  \u00b7  " + std::to_string(count) + " windows")
            << "counted as they will be";
        c.meanwhile(*sliced);
        ASSERT_TRUE(waitFor([&] { return !sliced->view()->filling(); }));

        // The reference gets the final search and windows from the start and is left undisturbed
        // while it fills.
        auto whole = std::make_unique<Workspace>(false, displays, &services, loop);
        whole->sync(externalId, false);
        whole->show(true);
        whole->view()->findChild<QLineEdit*>("searchField")->setText(c.search);
        whole->model.setWindows(c.windows);
        ASSERT_TRUE(waitFor([&] { return !whole->view()->filling(); }));
        const auto expected = shownRows(*whole);
        // The 4 are the subtitle, the other entries and one line for each of the two columns. Rows
        // hidden by the search are still listed, marked as hidden, so the sum holds for that case
        // too.
        EXPECT_EQ(expected.size(), c.windows.size() + 4) << "the counts, two columns and every row";
        EXPECT_EQ(shownRows(*sliced), expected);
    }
}

} // namespace
