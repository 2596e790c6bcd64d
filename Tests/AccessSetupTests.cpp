// The app-access view: its pages, controls and texts in both languages, driven through its model.
#include "Setup/AccessSetup.h"
#include "Support/AccessRig.h"
#include "Support/ScopedSystemFont.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumaro;
using lumaro::test::AccessRig;

namespace {

// Searches the page as it stands now, at any depth, and gives nullptr when the name is absent or
// belongs to another widget type. A model change can replace the page's widgets, so look a widget
// up again after a click or an edit instead of keeping the pointer.
template <typename T> T* find(const AccessSetup& view, const char* name) {
    return view.page()->findChild<T*>(name);
}

// Tries a label first, then a button. A missing widget yields a marker text, so a comparison fails
// with a readable message instead of a crash on a null pointer.
QString text(const AccessSetup& view, const char* name) {
    if (auto* label = find<QLabel>(view, name))
        return label->text();
    if (auto* button = find<QPushButton>(view, name))
        return button->text();
    return "<none>";
}

/// Every text the page shows in labels, in order.
QStringList labels(const AccessSetup& view) {
    QStringList all;
    for (QLabel* label : view.page()->findChildren<QLabel*>())
        if (!label->text().isEmpty())
            all << label->text();
    return all;
}

// One app is allowed and the other two are not, so a guidance text about the version cannot be
// confused with the one for a fully allowed list.
AccessSnapshot notTargeted() {
    AccessSnapshot s = AccessRig::threeMissing();
    s.targeted = false;
    s.allowed = {SetupApp::simulator};
    return s;
}

// Ties a model to the view that shows it. The view is constructed from the model and follows its
// later edits, so the model must stay declared first: it is then built before the view and
// destroyed after it.
struct View {
    SetupModel model;
    AccessSetup view;
    View(AccessSnapshot snapshot, bool german = false, SystemVersion version = {27, 3, 0})
        : model(std::move(snapshot)), view(model, german, version) {}
};

TEST(AccessSetupTest, WithoutPerAppAccessTheChooserOffersNoTicksFilesOrRequest) {
    View v(notTargeted());
    EXPECT_TRUE(v.view.page()->findChildren<QCheckBox*>().isEmpty());
    EXPECT_EQ(find<QPushButton>(v.view, "appFiles"), nullptr);
    EXPECT_EQ(find<QPushButton>(v.view, "request"), nullptr);
    EXPECT_EQ(text(v.view, "guidance"), "This version of macOS manages access in System Settings.");
    EXPECT_EQ(text(v.view, "close"), "Done");
}

TEST(AccessSetupTest, WithoutPerAppAccessOrAnyAppEveryPartStandsInItsPlace) {
    // As on an X11 desktop without any of the supported apps: nothing targeted, nothing installed.
    View v(AccessSnapshot{});
    // The view goes through show() and gets its layout without a window appearing on the screen.
    // Without the show() and the event processing below, the rectangles read later would not be
    // the laid-out ones.
    v.view.setAttribute(Qt::WA_DontShowOnScreen);
    v.view.resize(610, 592);
    v.view.show();
    QApplication::processEvents();
    // Gives a part's rectangle in page coordinates. Parts can sit in nested containers, so their
    // own positions could not be compared with each other. A missing part yields an empty
    // rectangle.
    const auto box = [&](const char* name) {
        auto* part = find<QWidget>(v.view, name);
        return part ? QRect(part->mapTo(v.view.page(), QPoint()), part->size()) : QRect();
    };
    EXPECT_EQ(text(v.view, "guidance"), "This version of macOS manages access in System Settings.");
    EXPECT_EQ(text(v.view, "checkAgain"), "Check again");
    EXPECT_EQ(text(v.view, "settings"), "System Settings");
    EXPECT_EQ(text(v.view, "close"), "Done");
    // Searching for plain QWidget finds the name on any kind of widget, so a label, button or
    // container with it would fail the check.
    for (const char* absent : {"appFiles", "request", "card", "revocable", "android", "showPending"})
        EXPECT_EQ(find<QWidget>(v.view, absent), nullptr) << absent;

    // Header, guidance, the list's area taking the room left, the divider, the action bar.
    const QRect title = box("title"), again = box("checkAgain"), guide = box("guidance");
    const QRect settings = box("settings"), close = box("close");
    auto* area = v.view.page()->findChild<QScrollArea*>();
    QFrame* divider = nullptr;
    // Labels and scroll areas are QFrames too. Only the page's direct children are looked at, and
    // the horizontal line shape tells the divider from the rest.
    for (QFrame* frame : v.view.page()->findChildren<QFrame*>(Qt::FindDirectChildrenOnly))
        if (frame->frameShape() == QFrame::HLine)
            divider = frame;
    ASSERT_TRUE(area && divider);
    const QRect list(area->mapTo(v.view.page(), QPoint()), area->size());
    const QRect line(divider->mapTo(v.view.page(), QPoint()), divider->size());
    // The button's middle must lie within the title's height. Equal tops are not required, as the
    // two differ in height.
    EXPECT_TRUE(again.center().y() > title.top() && again.center().y() < title.bottom()) << "one header row";
    EXPECT_GT(again.left(), title.right());
    EXPECT_GT(guide.top(), title.bottom());
    EXPECT_GT(list.top(), guide.bottom());
    EXPECT_GT(list.height(), 200) << "the list's area takes what the fixed parts leave";
    EXPECT_GT(line.top(), list.bottom());
    EXPECT_GT(settings.top(), line.bottom());
    EXPECT_EQ(settings.center().y(), close.center().y()) << "one action bar";
    EXPECT_GT(close.left(), settings.right());
    // QRect::right() is the last pixel inside, so a bar that ends exactly at the margin gives 610
    // - 24 - 1 = 585. The limit is 610 - 24 + 1 = 587, which leaves two pixels to spare. The
    // bottom works the same way: 567 against 569.
    EXPECT_LE(close.right(), v.view.width() - 24 + 1) << "the bar ends at the page's margin";
    EXPECT_LE(close.bottom(), v.view.height() - 24 + 1);
}

TEST(AccessSetupTest, TheRequestButtonCountsTheTickedAppsAndCancelTurnsIntoDone) {
    View v(AccessRig::threeMissing());
    auto* tick = find<QCheckBox>(v.view, "tick-com.google.chrome.for.testing");
    ASSERT_NE(tick, nullptr);
    EXPECT_EQ(tick->accessibleName(), "Google Chrome for Testing, No access");
    tick->click();
    EXPECT_EQ(text(v.view, "request"), "Request access (1)");
    EXPECT_TRUE(find<QPushButton>(v.view, "request")->isEnabled());
    EXPECT_EQ(text(v.view, "close"), "Cancel");

    // Looked up again rather than reusing `tick`, because the first click rebuilt the page. This
    // second click takes the tick back, and both buttons must return to their first state.
    find<QCheckBox>(v.view, "tick-com.google.chrome.for.testing")->click();
    EXPECT_EQ(text(v.view, "request"), "Request access");
    EXPECT_FALSE(find<QPushButton>(v.view, "request")->isEnabled());
    EXPECT_EQ(text(v.view, "close"), "Done");
}

TEST(AccessSetupTest, ATickedBoxShowsACheckMarkOnItsAccentSquare) {
    View v(AccessRig::threeMissing());
    find<QCheckBox>(v.view, "tick-com.google.chrome.for.testing")->click();
    // The checked box is a new widget after the click, so it is fetched again before drawing.
    auto* tick = find<QCheckBox>(v.view, "tick-com.google.chrome.for.testing");
    ASSERT_TRUE(tick && tick->isChecked());
    // The view is never shown here, so nothing has styled or sized the box yet. Polishing comes
    // first because the size hint depends on the style.
    tick->ensurePolished();
    tick->resize(tick->sizeHint().expandedTo(tick->minimumSize()));
    // Two image pixels per logical pixel in each direction. The matching device pixel ratio makes
    // render() draw at double scale, which is why the loops below double the square's coordinates.
    QImage image(tick->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    tick->render(&image);
    QStyleOptionButton option;
    option.initFrom(tick);
    // The style itself says where the indicator lies within the box, so the test does not depend
    // on a fixed position.
    const QRect square = tick->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, tick);
    int accent = 0, mark = 0;
    // bottom() and right() are the last pixels inside, so the last logical row and column are left
    // out. A 16-pixel square at 0 has bottom 15 and is scanned over rows 0 to 29 of 32, which also
    // skips part of the edge.
    for (int y = square.top() * 2; y < square.bottom() * 2; ++y)
        for (int x = square.left() * 2; x < square.right() * 2; ++x) {
            const QColor c = image.pixelColor(x, y);
            // Each condition adds 0 or 1. A pixel counts as accent when it is opaque and its green
            // is more than 40 above its red, and as mark when it is opaque and nearly white. Pure
            // white has equal green and red, so it is never counted as accent.
            accent += c.alpha() == 255 && c.green() > c.red() + 40;
            mark += c.alpha() == 255 && c.lightness() > 235;
        }
    // The image holds four pixels per logical one, so this asks for about a quarter of the area. A
    // 16 by 16 square needs more than 256 accent pixels, which leaves room for the mark and the
    // rounded or blended edge. The mark needs more than 16.
    EXPECT_GT(accent, square.width() * square.height()) << "the square is filled";
    EXPECT_GT(mark, square.width()) << "a light mark lies on it";
}

TEST(AccessSetupTest, TheScrollBarShowsOnlyWhenTheAppsDoNotFit) {
    struct Row {
        const char* name;
        QSize size;
        bool bar;
    };
    // Both rows show the same three apps at the same width, so only the height decides whether the
    // bar appears.
    const Row rows[] = {{"the window's own size", {610, 592}, false}, {"a short window", {610, 300}, true}};
    for (const Row& row : rows) {
        View v(AccessRig::threeMissing());
        v.view.setAttribute(Qt::WA_DontShowOnScreen);
        v.view.resize(row.size);
        v.view.show();
        QApplication::processEvents();
        auto* area = v.view.page()->findChild<QScrollArea*>();
        ASSERT_TRUE(area) << row.name;
        // isVisible() is true only for a widget whose window has been shown, so without show() the
        // second row would fail.
        EXPECT_EQ(area->verticalScrollBar()->isVisible(), row.bar) << row.name;
    }
}

TEST(AccessSetupTest, AnAppNameWrapsOnlyWhereOneLineDoesNotFit) {
    View v(AccessRig::threeMissing());
    v.view.setAttribute(Qt::WA_DontShowOnScreen);
    v.view.resize(610, 592);
    v.view.show();
    QApplication::processEvents();
    const auto names = v.view.page()->findChildren<QLabel*>("name");
    // Without any label the loop below would pass without checking anything.
    ASSERT_FALSE(names.isEmpty());
    // Asks each label how tall it would be at the width it was given. Text that wraps needs at
    // least two line spacings, so anything below that is a single line.
    for (const QLabel* name : names)
        EXPECT_LT(name->heightForWidth(name->width()), 2 * name->fontMetrics().lineSpacing())
            << name->text().toStdString();
}

TEST(AccessSetupTest, ADefaultButtonKeepsAMarginBesideItsLabelAtEverySize) {
    // Lives outside the loop, so one object covers both sizes.
    test::ScopedSystemFont system;
    for (const double points : {11.0, 18.0}) {
        system.setPoints(points);
        {
            // Created after the font size is set and destroyed at the end of this block, so each
            // size gets a view of its own and none is alive while the size changes.
            View v(AccessSnapshot{});
            v.view.setAttribute(Qt::WA_DontShowOnScreen);
            v.view.resize(610, 592);
            v.view.show();
            QApplication::processEvents();
            auto* close = find<QPushButton>(v.view, "close");
            ASSERT_TRUE(close) << points;
            const int label = close->fontMetrics().horizontalAdvance(close->text());
            // The required margin grows with the font: 12 on each side at 13 points. At 11 points
            // both sides together need about 20.3, at 18 points about 33.2.
            EXPECT_GE(close->width() - label, 2 * 12 * points / 13) << points;
            // Here 12 at 13 points is the sum of the space above and below the text, so about 10.2
            // at 11 points and 16.6 at 18.
            EXPECT_GE(close->height(), close->fontMetrics().height() + 12 * points / 13) << points;
        }
    }
}

TEST(AccessSetupTest, TappingARowTicksItAndAnAllowedRowIgnoresTheTap) {
    AccessSnapshot s = AccessRig::threeMissing();
    s.allowed = {SetupApp::simulator};
    View v(s);
    // The row has a button of its own for the tap, apart from the tick box, and clicking it must
    // change the selection in the model.
    find<QPushButton>(v.view, "tap-org.webkit.Playwright")->click();
    EXPECT_EQ(v.model.selection.selected, std::set<SetupApp>{SetupApp::webkit});

    // Fetched only after the click above, since that changed the selection and with it the page.
    auto* allowed = v.view.page()->findChild<QWidget*>("row-com.apple.iphonesimulator");
    ASSERT_NE(allowed, nullptr);
    EXPECT_NE(allowed->findChild<QLabel*>("allowedMark"), nullptr);
    EXPECT_EQ(allowed->findChild<QCheckBox*>(), nullptr);
    EXPECT_EQ(allowed->findChild<QLabel*>("status")->text(), "Allowed");
    find<QPushButton>(v.view, "tap-com.apple.iphonesimulator")->click();
    // The selection is the same as before: the tap neither added the allowed app nor dropped the
    // one already chosen.
    EXPECT_EQ(v.model.selection.selected, std::set<SetupApp>{SetupApp::webkit});
}

TEST(AccessSetupTest, GuidanceFollowsTheSnapshot) {
    struct Case {
        const char* name;
        AccessSnapshot snapshot;
        bool german;
        const char* expected;
    };
    AccessSnapshot none;
    // Needs setting by hand, as a default snapshot is not targeted and would lead to the text
    // about the macOS version instead.
    none.targeted = true;
    AccessSnapshot all = AccessRig::threeMissing();
    all.allowed = all.installed;
    // Copied from `none`, so it is targeted as well and differs only in the emulator flag.
    AccessSnapshot android = none;
    android.android = true;
    // The last row expects the same text as the first: an emulator alone does not count as a
    // supported app. What it adds is a label of its own, checked after the loop.
    const std::vector<Case> cases{
        {"nothing installed", none, false,
         "No supported apps found. Check again after installing a tool such as Chrome for Testing."},
        {"some missing", AccessRig::threeMissing(), false,
         "Choose the apps whose windows Lumaro may move automatically. If macOS stays silent, we’ll show you "
         "the "
         "app files."},
        {"all allowed", all, false, "Lumaro has access to all listed apps."},
        {"all allowed, German", all, true, "Alle aufgeführten Apps sind freigegeben."},
        {"not targeted, German", notTargeted(), true,
         "Diese macOS-Version verwaltet den Zugriff in den Systemeinstellungen."},
        {"android only", android, false,
         "No supported apps found. Check again after installing a tool such as Chrome for Testing."},
    };
    for (const Case& c : cases) {
        View v(c.snapshot, c.german);
        EXPECT_EQ(text(v.view, "guidance"), QString::fromUtf8(c.expected)) << c.name;
    }
    View a(android);
    EXPECT_EQ(text(a.view, "android"),
              "Android Emulator detected. Without an app identifier, macOS cannot grant separate access.");
    EXPECT_EQ(find<QLabel>(a.view, "revocable"), nullptr) << "no app card and no revoke note without apps";
}

TEST(AccessSetupTest, PendingRequestsReplaceTheGuidanceWithAButtonToTheResult) {
    View v(AccessRig::threeMissing());
    // Brings the selection into the state after a request. The callback does nothing, so no real
    // prompt goes out. Submitting leads to the result page, so the page is set back to see how the
    // chooser shows a pending request.
    v.model.edit([](SetupSelection& s) {
        s.choose(SetupApp::chrome, true);
        s.submit(s.snapshot, [](const std::vector<std::string>&) {});
        s.page = SetupSelection::Page::chooser;
    });
    EXPECT_EQ(find<QLabel>(v.view, "guidance"), nullptr);
    auto* row = v.view.page()->findChild<QWidget*>("row-com.google.chrome.for.testing");
    // The app was requested but the snapshot still lists it without access, so its row says
    // neither allowed nor missing.
    EXPECT_EQ(row->findChild<QLabel*>("status")->text(), "Unconfirmed");
    find<QPushButton>(v.view, "showPending")->click();
    EXPECT_EQ(v.model.selection.page, SetupSelection::Page::result);
    EXPECT_EQ(text(v.view, "title"), "Access requested");
}

TEST(AccessSetupTest, AnsweredRequestsShowCheckCompleteWithDone) {
    AccessSnapshot s = AccessRig::threeMissing();
    View v(s);
    // Goes to the result page without any submit, so there are no pending requests to list or
    // count.
    v.model.edit([](SetupSelection& sel) { sel.page = SetupSelection::Page::result; });
    EXPECT_EQ(text(v.view, "title"), "Check complete");
    EXPECT_EQ(text(v.view, "noPending"),
              "No pending requests for installed apps. Check each app’s current access in the list.");
    EXPECT_EQ(find<QLabel>(v.view, "count"), nullptr);
    EXPECT_EQ(text(v.view, "close"), "Done");
    EXPECT_EQ(find<QPushButton>(v.view, "settings"), nullptr);
    find<QPushButton>(v.view, "back")->click();
    EXPECT_EQ(v.model.selection.page, SetupSelection::Page::chooser);
}

TEST(AccessSetupTest, TheFilesPageCountsEveryMissingAppInBothLanguages) {
    struct Case {
        bool german;
        const char* count;
        const char* title;
    };
    for (const Case& c : {Case{false, "Lumaro still needs access to 3 apps.", "App files"},
                          Case{true, "Für 3 Apps fehlt noch die Freigabe.", "App-Dateien"}}) {
        View v(AccessRig::threeMissing(), c.german);
        // Reaches the page through the button, as a user would. No app is ticked, so the count of
        // 3 comes from the missing apps and not from the selection.
        find<QPushButton>(v.view, "appFiles")->click();
        EXPECT_EQ(text(v.view, "count"), QString::fromUtf8(c.count));
        EXPECT_EQ(text(v.view, "title"), QString::fromUtf8(c.title));
        // The anchor and the hyphen limit the match to the rows, which are named file- plus the
        // bundle identifier. Names such as fileName or appFiles do not match.
        EXPECT_EQ(v.view.page()->findChildren<QWidget*>(QRegularExpression("^file-")).size(), 3);
    }
}

TEST(AccessSetupTest, OnePendingAppIsCountedInWords) {
    View v(AccessRig::threeMissing(), true);
    // Submitting is enough to get to the result page, so no page is set here. With one app the
    // sentence uses the word instead of the digit and the singular form of the verb.
    v.model.edit([](SetupSelection& s) {
        s.choose(SetupApp::simulator, true);
        s.submit(s.snapshot, [](const std::vector<std::string>&) {});
    });
    EXPECT_EQ(text(v.view, "count"), QString::fromUtf8("Für eine App fehlt noch die Freigabe."));
    EXPECT_EQ(text(v.view, "title"), QString::fromUtf8("Zugriff angefragt"));
}

TEST(AccessSetupTest, AFileRowShowsTheBundleNameAndItsActions) {
    AccessSnapshot s = AccessRig::threeMissing();
    // The simulator stays installed but loses its path. This gives one row with a file and one
    // without on the same page.
    s.locations.erase(SetupApp::simulator);
    View v(s);
    v.model.edit([](SetupSelection& sel) { sel.page = SetupSelection::Page::files; });
    auto* webkit = v.view.page()->findChild<QWidget*>("file-org.webkit.Playwright");
    ASSERT_NE(webkit, nullptr);
    EXPECT_EQ(webkit->findChild<QLabel*>("fileName")->text(), "Playwright.app");
    EXPECT_EQ(webkit->findChild<QLabel*>("secondLine")->text(), "Playwright WebKit");
    auto* reveal = webkit->findChild<QPushButton*>("reveal");
    EXPECT_EQ(reveal->accessibleName(), "Show in Finder, Playwright WebKit");
    EXPECT_EQ(reveal->toolTip(), "Show in Finder");
    EXPECT_EQ(webkit->findChild<QPushButton*>("copy")->text(), "Copy path");

    auto* simulator = v.view.page()->findChild<QWidget*>("file-com.apple.iphonesimulator");
    // With no bundle path to take a file name from, the row falls back to the app's name and
    // offers no copy button.
    EXPECT_EQ(simulator->findChild<QLabel*>("fileName")->text(), "iPhone Simulator");
    EXPECT_EQ(simulator->findChild<QLabel*>("pathUnavailable")->text(), "Path unavailable");
    EXPECT_EQ(simulator->findChild<QPushButton*>("copy"), nullptr);

    // Starts empty, so the comparison after the click also fails when the handler was never
    // called.
    std::optional<SetupApp> asked;
    v.model.copyPath = [&](SetupApp app) { asked = app; };
    webkit->findChild<QPushButton*>("copy")->click();
    EXPECT_EQ(asked, SetupApp::webkit);
    // The click only called the handler. The changed label comes from this separate step.
    v.model.setCopied(SetupApp::webkit);
    // The row is looked up again because the change above may have replaced it, and the old
    // pointer must not be used any more.
    webkit = v.view.page()->findChild<QWidget*>("file-org.webkit.Playwright");
    EXPECT_EQ(webkit->findChild<QPushButton*>("copy")->text(), "Copied");
}

TEST(AccessSetupTest, FailureLinesShowOnEveryPage) {
    View v(AccessRig::threeMissing());
    v.model.setIssue(true);
    EXPECT_EQ(text(v.view, "actionFailed"), "Action failed. Check whether the app is still installed.")
        << "a failed settings action on the chooser is not hidden";
    // Set directly on the model, before the edit that switches the page, so the files page is
    // shown with both failures in place.
    v.model.registrationFailed = true;
    v.model.edit([](SetupSelection& s) { s.page = SetupSelection::Page::files; });
    EXPECT_EQ(text(v.view, "actionFailed"), "Action failed. Check whether the app is still installed.");
    EXPECT_EQ(text(v.view, "registrationFailed"),
              "macOS could not register an app. Select the file manually.");
}

TEST(AccessSetupTest, TheSettingsTooltipNamesTheSettingForTheScope) {
    View none(AccessRig::threeMissing());
    const QString hintNone = find<QPushButton>(none.view, "settings")->toolTip();
    EXPECT_TRUE(hintNone.startsWith("Open ")) << hintNone.toStdString();
    EXPECT_TRUE(hintNone.contains(QString::fromUtf8("“System & App Protection Override”")));

    // One app is now allowed and the others are not, which is a different scope from the view
    // above with none, and so a different hint.
    AccessSnapshot some = AccessRig::threeMissing();
    some.allowed = {SetupApp::chrome};
    View selected(some);
    // The language and version given to hint() must match the defaults of View. Change them there
    // and this line has to follow.
    EXPECT_EQ(find<QPushButton>(selected.view, "settings")->toolTip(),
              QString::fromStdString(WindowAccess(WindowAccess::selected).hint(false, {27, 3, 0})));
}

TEST(AccessSetupTest, ButtonsReachTheModel) {
    View v(AccessRig::threeMissing());
    // Each handler only counts, so the clicks have no effect beyond the page and no request is
    // really submitted.
    int refresh = 0, request = 0, close = 0, settings = 0;
    v.model.refresh = [&] { ++refresh; };
    v.model.request = [&] { ++request; };
    v.model.close = [&] { ++close; };
    v.model.settings = [&] { ++settings; };
    find<QPushButton>(v.view, "checkAgain")->click();
    find<QPushButton>(v.view, "settings")->click();
    find<QPushButton>(v.view, "close")->click();
    // Comes before the request click because that button is disabled while nothing is ticked, and
    // click() on a disabled button does nothing.
    find<QCheckBox>(v.view, "tick-org.webkit.Playwright")->click();
    find<QPushButton>(v.view, "request")->click();
    EXPECT_EQ(refresh, 1);
    EXPECT_EQ(settings, 1);
    EXPECT_EQ(close, 1);
    EXPECT_EQ(request, 1);
    find<QPushButton>(v.view, "appFiles")->click();
    // The first refresh came from checkAgain, the second from appFiles.
    EXPECT_EQ(refresh, 2) << "App files rescans first";
    EXPECT_EQ(v.model.selection.page, SetupSelection::Page::files);
}

TEST(AccessSetupTest, EveryButtonHasAnAccessibleName) {
    View v(AccessRig::threeMissing(), true);
    for (QPushButton* button : v.view.page()->findChildren<QPushButton*>()) {
        // An accessible name set on the button wins. Otherwise its visible text serves, so only a
        // button without either fails, such as a symbol button that was given no name.
        const QString name = button->accessibleName().isEmpty() ? button->text() : button->accessibleName();
        EXPECT_FALSE(name.isEmpty()) << button->objectName().toStdString();
    }
    EXPECT_TRUE(labels(v.view).contains(QString::fromUtf8("App-Zugriff")));
}

/// Every node below `root` as a reader meets it.
void walk(QAccessibleInterface* root, std::vector<QAccessibleInterface*>& out) {
    // Goes depth first, adding a node before its children, and leaves out the root. A child can be
    // null and is then skipped. The list holds plain pointers that it does not own.
    for (int i = 0; i < root->childCount(); ++i)
        if (QAccessibleInterface* child = root->child(i)) {
            out.push_back(child);
            walk(child, out);
        }
}

TEST(AccessSetupTest, ARowIsReadAsItsTextAndItsTickWithoutPicturesOrDeadStops) {
    AccessSnapshot snapshot = AccessRig::threeMissing();
    snapshot.allowed = {SetupApp::simulator};
    View v(snapshot);
    std::vector<QAccessibleInterface*> nodes;
    walk(QAccessible::queryAccessibleInterface(v.view.page()), nodes);
    // Counts buttons and tick boxes by the name they are read with. If a row's tap button were
    // read as a button too, it would share its name with the tick and the count would be 2.
    std::map<QString, int> controls;
    for (QAccessibleInterface* node : nodes) {
        const QString name = node->text(QAccessible::Name);
        EXPECT_NE(node->role(), QAccessible::Graphic) << "a drawn symbol is no node";
        // A node acts when it has an action interface that offers at least one action. The
        // interface alone is not enough, as its list can be empty.
        const bool acts = node->actionInterface() && !node->actionInterface()->actionNames().isEmpty();
        // Anything a reader can stop at or press needs a name. Nodes that do neither may go
        // without one.
        if (node->state().focusable || acts) {
            EXPECT_FALSE(name.isEmpty()) << "a nameless stop, role " << node->role();
        }
        if (node->role() == QAccessible::Button || node->role() == QAccessible::CheckBox)
            ++controls[name];
    }
    for (const auto& [name, count] : controls)
        EXPECT_EQ(count, 1) << name.toStdString() << ": two controls share the name";
    EXPECT_FALSE(controls.contains("iPhone Simulator, Allowed")) << "an allowed app offers nothing to press";
    EXPECT_TRUE(controls.contains("Google Chrome for Testing, No access")) << "the tick is the row's control";

    // The tap area is a QPushButton in code but has to be read as plain text: no button role, no
    // children and no stop for the keyboard, while its name still carries the app and its status.
    auto* tap = find<QPushButton>(v.view, "tap-com.apple.iphonesimulator");
    ASSERT_NE(tap, nullptr);
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(tap);
    EXPECT_EQ(read->role(), QAccessible::StaticText);
    EXPECT_EQ(read->text(QAccessible::Name), "iPhone Simulator, Allowed");
    EXPECT_EQ(read->childCount(), 0);
    EXPECT_EQ(tap->focusPolicy(), Qt::NoFocus);
}

TEST(AccessSetupTest, TheFocusStaysOnTheTickWhenTickingRebuildsThePage) {
    View v(AccessRig::threeMissing());
    // Shown for real, unlike in the layout tests, because focusWidget() needs an active window.
    // The wait ends the test early when the window does not become active.
    v.view.show();
    v.view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v.view));
    auto* tick = find<QCheckBox>(v.view, "tick-com.google.chrome.for.testing");
    tick->setFocus();
    // Space toggles the focused box as a user at the keyboard would. The page is rebuilt during
    // this call, so afterwards `tick` may point to a destroyed widget.
    QTest::keyClick(tick, Qt::Key_Space);
    ASSERT_EQ(v.model.selection.selected.size(), 1u);
    auto* now = find<QCheckBox>(v.view, "tick-com.google.chrome.for.testing");
    // Compares only the addresses and does not touch the old box.
    EXPECT_NE(now, tick) << "the page was rebuilt";
    // Without the focus moving to the new box, a keyboard user would lose their place in the list
    // after every tick.
    EXPECT_EQ(QApplication::focusWidget(), now);
    EXPECT_TRUE(now->isChecked());
}

} // namespace
