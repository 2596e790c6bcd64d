// Text from outside in every window that shows it: markup, images, "&" and line breaks are shown as
// characters.
#include "Fakes/FakeDesktop.h"
#include "Fakes/FakeDisplaySource.h"
#include "Fakes/FakeMainLoop.h"
#include "Fakes/ThreadSafeTrust.h"
#include "Menu/MenuView.h"
#include "Overview/OverviewText.h"
#include "Overview/Workspace.h"
#include "Preview/AgentPreview.h"
#include "Qt/QtMainLoop.h"
#include "Setup/AccessSetup.h"
#include "Setup/BetaSetup.h"
#include "Support/AccessRig.h"
#include "Support/TestSupport.h"
#include "Support/TwoScreens.h"
#include "Widgets/PlainText.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTextDocumentFragment>
#include <QToolButton>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sys/stat.h>

using namespace lumaro;
using lumaro::test::ScopedEnv;
using lumaro::test::TempDir;

namespace {

// Compares what Qt would draw with the outside text itself, in windows built around hostile
// strings. The first helpers turn a stored tooltip, label or entry into its visible form. The
// fixture builds one window for each pair of window name and text and lists places with their
// expected strings; the test compares those, then sweeps the labels, tooltips, buttons and actions
// below the root. A second parameterised test feeds the PlainText functions directly, with the
// same helpers as the measure.
QString q(const std::string& text) {
    return QString::fromStdString(text);
}

/// What QToolTip shows for `tip`: it reads a tooltip that looks like markup as rich text.
QString shownTip(const QString& tip) {
    if (!Qt::mightBeRichText(tip))
        return tip;
    QString shown = QTextDocumentFragment::fromHtml(tip).toPlainText();
    // Non-breaking spaces look like ordinary ones, so a tip that uses them to keep a run of spaces
    // still compares equal to the source text.
    shown.replace(QChar::Nbsp, u' ');
    return shown;
}

/// What a label shows: its text, read as markup unless it is plain.
QString shownLabel(const QLabel& label) {
    // With AutoText the label decides by its content: "Tom & Jerry" comes back unchanged, while
    // "<b>x</b>" would come back as "x" and fail the comparison.
    if (label.textFormat() == Qt::PlainText ||
        (label.textFormat() == Qt::AutoText && !Qt::mightBeRichText(label.text())))
        return label.text();
    return QTextDocumentFragment::fromHtml(label.text()).toPlainText();
}

/// `text` with each line break as one "\n", as a plain tooltip breaks its lines.
QString lines(QString text) {
    // The pair goes first: "a\r\nb" becomes "a\nb", whereas replacing the lone "\r" first would
    // leave two breaks.
    text.replace("\r\n", "\n");
    return text.replace('\r', '\n');
}

/// What a menu entry or a button shows: "&&" is one "&", a lone "&" marks the shortcut key and is not drawn.
QString shownEntry(const QString& text) {
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Skips the mark and takes the next character whatever it is, so "&&x" gives "&x" and "Tom
        // & Jerry" gives "Tom  Jerry" with two spaces. A "&" at the very end has nothing to mark
        // and is kept.
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

/// One place where a window shows a text from outside: what it shows and what it should show.
struct Place {
    std::string name;
    QString shown;
    QString expected;
};

/// A window built with a hostile text, and its places that show it.
struct Built {
    // Keeps the window and whatever it depends on alive. The shared pointer remembers how to
    // delete the real type, so each builder can hand over a different one.
    std::shared_ptr<void> owner;
    // Not owned here; it is valid only as long as the owner.
    QWidget* root = nullptr;
    // May be empty, in which case only the sweeps over the whole window check the text.
    std::vector<Place> places;
};

struct Hostile {
    std::string name;
    std::string text; // "{fifo}" stands for a named pipe's path
};

/// A title far longer than any screen: markup at its start, "&" and tags all through it.
std::string fiftyKilobytes() {
    std::string s = "<u>";
    // Each round adds 12 bytes to the 3 at the start, so the loop stops after 4267 rounds at 51207
    // bytes, just past the limit of 51200.
    while (s.size() < 50 * 1024)
        s += "wide & <br> ";
    return s;
}

// The first text also holds a literal "&amp;", which has to stay five characters; a single round
// of markup parsing would shrink it to "&".
const Hostile hostiles[] = {
    {"markup", "<b>Bold</b> <font color=red>RED</font> <img src='/some/local.png'> &amp; end"},
    {"imageOfANamedPipe", "<img src='{fifo}'>Harmless title"},
    {"ampersands", "Tom & Jerry && Co &x"},
    {"lineBreaks", "<i>first</i>\nsecond\r\nthird\tcolumn"},
    {"fiftyKilobytes", fiftyKilobytes()},
};

// GoogleTest finds this by argument type and prints the short name, which keeps the fifty
// kilobytes out of its messages.
void PrintTo(const Hostile& hostile, std::ostream* out) {
    *out << hostile.name;
}

// The first parameter picks the builder and the second the text. Builders use the members declared
// at the end, so those live until the test is over.
class PlainTextWindows : public testing::TestWithParam<std::tuple<std::string, Hostile>> {
protected:
    void SetUp() override {
        trust.all();
        const std::string fifo = (home / "block.fifo").string();
        // Nobody writes to this pipe, so code that opened it as an image with a plain blocking
        // read would hang the test.
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        text = std::get<1>(GetParam()).text;
        // The path differs for each temporary folder, so it is put in at run time, into the
        // fixture's own copy of the text.
        if (const auto at = text.find("{fifo}"); at != std::string::npos)
            text.replace(at, 6, fifo);
    }

    Built overview() {
        RunningApp app;
        app.pid = 6;
        app.name = text;
        app.executable = "/usr/bin/app";
        app.regular = true;
        desktop.addApp(std::move(app));
        // The pid ties the window to the app above, and 6 and 100 come back in the row's object
        // name looked up below.
        desktop.add({.pid = 6, .number = 100, .frame = {100, 100, 600, 400}, .title = text});
        ScreenInfo left = test::builtin(), right = test::external();
        left.name = right.name = text;
        displays = std::make_shared<test::FakeDisplaySource>(std::vector<ScreenInfo>{left, right});
        auto workspace = std::make_shared<Workspace>(false, *displays, &services, loop);
        workspace->sync(test::externalId, false);
        workspace->show(true);
        // The scan is a coroutine; the row is looked up only after it has finished.
        QCoro::waitFor(workspace->scan());
        QWidget* view = workspace->view();
        auto* row = view->findChild<QWidget*>("row-server-6-100");
        EXPECT_NE(row, nullptr);
        // An ASSERT cannot be used in a function that returns a value, so a missing row is
        // reported above and the builder leaves early.
        if (!row)
            return {workspace, view, {}};
        const QString line = q(OverviewText::oneLine(text));
        auto* move = row->findChild<QToolButton*>("move");
        if (move)
            move->click();
        // Looked up after the click that opens it. If the button, menu or action is missing, the
        // text becomes "<no entry>" and the comparison fails instead of a null pointer being
        // followed.
        auto* opened = move ? move->findChild<QMenu*>("moveMenu") : nullptr;
        const QString entry =
            opened && !opened->actions().isEmpty() ? opened->actions()[0]->text() : QString("<no entry>");
        // The entry's text has been copied by now, so nothing below needs the menu.
        if (opened)
            opened->close();
        // A tab in a Qt menu text starts the shortcut column, so the entry is expected with a
        // space there: "third\tcolumn" reads "third column".
        return {workspace,
                view,
                {{"row name tooltip", shownTip(row->findChild<QWidget*>("name")->toolTip()), line},
                 {"status line", shownLabel(*view->findChild<QLabel*>("status")),
                  QString::fromUtf8("AI display \u00b7 ") + line},
                 {"move menu entry", shownEntry(entry), QString(line).replace('\t', ' ')}}};
    }

    Built menu() {
        MenuContent c;
        // The id stays "A" whatever the text is, so the row can be found by its object name.
        c.displays = {{"A", text, text, true, true}};
        c.selected = "A";
        c.headline = text;
        // Headline and detail both take the text, but only the detail is compared by value below.
        c.detail = text;
        c.scope = WindowAccess::all;
        auto view = std::make_shared<MenuView>(c);
        auto* row = view->findChild<QWidget*>("display-A");
        return {view,
                view.get(),
                {{"display name", shownLabel(*row->findChild<QLabel*>("label")), q(text)},
                 {"status detail",
                  shownLabel(*view->findChild<QWidget*>("status")->findChild<QLabel*>("detail")), q(text)}}};
    }

    Built accessFiles() {
        AccessSnapshot s = test::AccessRig::threeMissing();
        // Slashes in the text split it into more folders, but the last component remains
        // "Playwright.app". The hostile part therefore shows in the tooltip, and the file name's
        // expected value is the same for each text.
        const std::filesystem::path path = "/cache/" + text + "/Playwright.app";
        s.locations[SetupApp::webkit] = path;
        // The view is built from the model, so the model is declared first and destroyed last.
        struct Owner {
            SetupModel model;
            AccessSetup view;
            explicit Owner(AccessSnapshot s) : model(std::move(s)), view(model, false, {27, 3, 0}) {}
        };
        auto owner = std::make_shared<Owner>(std::move(s));
        owner->model.edit([](SetupSelection& sel) { sel.page = SetupSelection::Page::files; });
        QWidget* page = owner->view.page();
        auto* file = page->findChild<QWidget*>("file-org.webkit.Playwright");
        // The tooltip is read from the widget around the file name, not from the label itself.
        auto* texts = file->findChild<QLabel*>("fileName")->parentWidget();
        return {
            owner,
            page,
            {{"file path tooltip", shownTip(texts->toolTip()), lines(q(path.string()))},
             {"file name", shownLabel(*file->findChild<QLabel*>("fileName")), q(path.filename().string())}}};
    }

    Built setupAgents() {
        // Declaration order matters: the model is built with the loop, and the view, destroyed
        // first, is built with the model.
        struct Owner {
            test::FakeMainLoop loop;
            SetupModelBeta model{loop, [] { return Registration{}; }};
            std::unique_ptr<BetaSetup> view;
        };
        auto owner = std::make_shared<Owner>();
        // Filled in before the view is made; the pointer in the owner allows that delay.
        owner->model.displays = {{"A", text, "1512 × 982", true, true}};
        owner->model.selected = "A";
        owner->view = std::make_unique<BetaSetup>(owner->model, false);
        QWidget* page = owner->view->page();
        auto* picker = page->findChild<QComboBox*>("display");
        // Reads the second entry of the picker, where the name and the size are joined by a dot.
        return {owner,
                page,
                {{"display choice", picker->itemText(1), q(text) + QString::fromUtf8(" · 1512 × 982")}}};
    }

    Built preview() {
        AgentRequest r;
        r.operation = AgentRequest::Operation::text;
        r.title = text;
        r.content = text;
        auto view = std::make_shared<AgentPreview>(r, false);
        // No places are listed, so this window is checked by the sweeps alone.
        return {view, view.get(), {}};
    }

    Built build(const std::string& window) {
        if (window == "overview")
            return overview();
        if (window == "menu")
            return menu();
        if (window == "accessFiles")
            return accessFiles();
        if (window == "setupAgents")
            return setupAgents();
        return preview();
    }

    TempDir home;
    // Uses the folder's path, so the folder must be declared before it.
    ScopedEnv config{"XDG_CONFIG_HOME", (home / "config").string()};
    std::string text;
    std::shared_ptr<test::FakeDisplaySource> displays;
    FakeDesktop desktop;
    test::ThreadSafeTrust trust;
    // Built from the desktop and trust members, which must therefore stay declared above it.
    DesktopServices services{desktop, desktop, desktop, trust, trust, {"Lumaro"}};
    QtMainLoop loop;
};

TEST_P(PlainTextWindows, EveryPlaceShowsTheTextAsItIs) {
    const Built built = build(std::get<0>(GetParam()));
    ASSERT_NE(built.root, nullptr);
    for (const Place& place : built.places) {
        EXPECT_EQ(place.shown.toStdString(), place.expected.toStdString()) << place.name;
    }

    // Nowhere else in the window does any text turn into markup, an image or a shortcut mark.
    for (const QLabel* label : built.root->findChildren<QLabel*>()) {
        // An empty label has nothing to parse, so its format does not matter.
        if (!label->text().isEmpty()) {
            // Stricter than comparing the shown text: a label left to guess fails even when this
            // particular string would not look like markup.
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
        }
    }
    for (const QWidget* widget : built.root->findChildren<QWidget*>()) {
        // Rich text turned into plain text has this character where an image stood, so finding it
        // means the tooltip would have tried to show one.
        EXPECT_FALSE(shownTip(widget->toolTip()).contains(QChar::ObjectReplacementCharacter))
            << widget->objectName().toStdString();
    }
    for (const QAbstractButton* button : built.root->findChildren<QAbstractButton*>()) {
        // Holds only if marks are doubled: "Tom && Jerry" gives "Tom & Jerry" on both sides, but a
        // lone "&x" gives "x" against "&x".
        EXPECT_EQ(shownEntry(button->text()), QString(button->text()).replace("&&", "&"))
            << button->objectName().toStdString();
    }
    for (const QAction* action : built.root->findChildren<QAction*>()) {
        EXPECT_EQ(shownEntry(action->text()), QString(action->text()).replace("&&", "&"))
            << action->objectName().toStdString();
    }
}

// Five windows times five texts make 25 tests, named like "overview_markup". GoogleTest accepts
// only letters, digits and underscores there, hence the run-together names of the texts.
INSTANTIATE_TEST_SUITE_P(
    , PlainTextWindows,
    testing::Combine(testing::Values("overview", "menu", "accessFiles", "setupAgents", "preview"),
                     testing::ValuesIn(hostiles)),
    [](const auto& info) { return std::get<0>(info.param) + "_" + std::get<1>(info.param).name; });

struct Rendered {
    std::string name;
    QString text;
};

void PrintTo(const Rendered& rendered, std::ostream* out) {
    *out << rendered.name;
}

class PlainTextHelper : public testing::TestWithParam<Rendered> {};

// The helper's own forms, for texts the windows above cannot carry (a display name is one line).
TEST_P(PlainTextHelper, TooltipAndEntryShowTheTextAsItIs) {
    const QString text = GetParam().text;
    EXPECT_EQ(shownTip(PlainText::toolTip(text)).toStdString(), lines(text).toStdString());
    EXPECT_TRUE(Qt::mightBeRichText(PlainText::toolTip(text))) << "never left for Qt to guess";
    QString oneLine = text;
    // The pair is cut first so that it leaves one space: "<i>a</i>\nb\r\nc\td" becomes "<i>a</i> b
    // c d".
    for (const QString& cut : {QString("\r\n"), QString("\n"), QString("\t")})
        oneLine.replace(cut, " ");
    // To show "& && &x", the entry has to store "&& &&&& &&x".
    EXPECT_EQ(shownEntry(PlainText::entry(text)).toStdString(), oneLine.toStdString());
    // Created without a parent, so the pointer here is its only owner.
    const std::unique_ptr<QLabel> label(PlainText::label(text, nullptr));
    EXPECT_EQ(shownLabel(*label).toStdString(), text.toStdString());
}

// Markup normally folds runs of spaces, so "a  b   c" would come back as "a b c" from a tooltip
// that did not protect them.
INSTANTIATE_TEST_SUITE_P(, PlainTextHelper,
                         testing::Values(Rendered{"markup", "<b>x</b> &amp; <img src='/tmp/a.png'>"},
                                         Rendered{"spacesKept", "a  b   c"},
                                         Rendered{"lineBreaks", "<i>a</i>\nb\r\nc\td"},
                                         Rendered{"ampersands", "& && &x"},
                                         Rendered{"quotes", "\"it's\" <p style='x'>"}),
                         [](const auto& info) { return info.param.name; });

} // namespace
