// The status menu's view on the offscreen platform: texts, which parts show, and the actions they call.
#include "Menu/DisplayRow.h"
#include "Menu/MenuView.h"
#include "Samples/SampleRenderer.h"
#include "Support/Darkest.h"
#include "Support/QtApp.h"
#include "Support/ScopedSystemFont.h"
#include "Theme/TokensColors.h"
#include "Widgets/Colours.h"
#include "Widgets/LineSymbol.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumaro;

using lumaro::test::darkest;

namespace {

// The built-in display, available and chosen in base(). The last flag says whether a display can
// be used.
const TargetChoice left{"A", "Built-in", "1512 × 982", true, true};
// Not available, and its name holds markup on purpose, to show that names appear as plain text.
const TargetChoice right{"B", "<b>DELL</b>", "400 × 500", false, false};

// A resting menu with a usable display chosen, access to all apps and nothing running. The tests
// change single fields of it, so a new default here reaches nearly all of them.
MenuContent base(bool german = false) {
    MenuContent c;
    c.german = german;
    c.displays = {left, right};
    c.selected = "A";
    c.headline = "Ready";
    c.detail = "Detail";
    c.scope = WindowAccess::all;
    return c;
}

// Looks a part up by its object name at any depth. The result is null if the part is missing or is
// not a T, and that is how the tests see that a part is not shown.
template <typename T = QWidget> T* part(const QWidget& view, const char* name) {
    return view.findChild<T*>(name);
}

// Tries buttons before labels. A missing part gives the text "<absent>", so the comparison fails
// with a readable message and no null pointer is followed.
QString textOf(const QWidget& view, const char* name) {
    if (auto* button = part<QAbstractButton>(view, name))
        return button->text();
    if (auto* label = part<QLabel>(view, name))
        return label->text();
    return "<absent>";
}

struct Texts {
    bool german;
    std::map<std::string, QString> expected;
};

class MenuTexts : public testing::TestWithParam<Texts> {};

TEST_P(MenuTexts, EveryTextInTheLanguage) {
    lumaro::test::qtApp();
    MenuContent c = base(GetParam().german);
    MenuView view(c);
    for (const auto& [name, text] : GetParam().expected)
        EXPECT_EQ(textOf(view, name.c_str()), text) << name;

    // These texts appear only in other states, so the content is changed and a new view is built
    // from it for each state.
    c.agents = 2;
    c.automatic = false;
    c.scope = WindowAccess::selected;
    MenuView withPreviews(c);
    const bool de = GetParam().german;
    // The number in brackets is the count of agents set above.
    EXPECT_EQ(textOf(withPreviews, "dismissAgents"), de ? "Vorschauen schließen (2)" : "Close previews (2)");
    EXPECT_EQ(textOf(withPreviews, "switchNote"),
              de ? "Ein Wechsel schließt die Vorschauen." : "Switching closes previews.");
    EXPECT_EQ(textOf(withPreviews, "routing"), de ? "Zuordnung fortsetzen" : "Resume routing");
    EXPECT_EQ(textOf(withPreviews, "accessNote"),
              de ? "Apps für die automatische Zuordnung auswählen." : "Choose apps for automatic routing.");

    // The other changes stay in force, so "Cancel" is checked while previews are open as well.
    c.busy = true;
    MenuView busy(c);
    EXPECT_EQ(textOf(busy, "cancel"), de ? "Abbrechen" : "Cancel");
}

INSTANTIATE_TEST_SUITE_P(Languages, MenuTexts,
                         testing::Values(Texts{false,
                                               {{"quit", "Quit"},
                                                {"overview", "Window overview"},
                                                {"displayHeading", "AI display"},
                                                {"routing", "Pause routing"},
                                                {"grant", "Set up app access"},
                                                {"accessNote", "Lumaro has access to all apps."},
                                                {"start", "Start window test"}}},
                                         Texts{true,
                                               {{"quit", "Beenden"},
                                                {"overview", "Fensterübersicht"},
                                                {"displayHeading", "KI-Display"},
                                                {"routing", "Zuordnung pausieren"},
                                                {"grant", "App-Zugriff einrichten"},
                                                {"accessNote", "Lumaro hat Zugriff auf alle Apps."},
                                                {"start", "Fensterprobe starten"}}}),
                         [](const auto& info) { return info.param.german ? "German" : "English"; });

// One state of the menu and the exact set of optional parts it shows: a listed part must exist,
// and an unlisted one must not.
struct Shown {
    const char* name;
    bool busy;
    int agents;
    std::optional<std::string> selected;
    std::set<std::string> present;
};

class MenuParts : public testing::TestWithParam<Shown> {};

TEST_P(MenuParts, PartsFollowTheState) {
    lumaro::test::qtApp();
    MenuContent c = base();
    c.busy = GetParam().busy;
    c.agents = GetParam().agents;
    c.selected = GetParam().selected;
    MenuView view(c);
    // Both directions are checked at once: a part that is missing and one that is there too many
    // both fail, under the part's name.
    for (const char* name :
         {"overview", "switchNote", "dismissAgents", "routing", "grant", "accessNote", "cancel", "start"})
        EXPECT_EQ(part(view, name) != nullptr, GetParam().present.count(name) == 1) << name;
    // Rows: unavailable rows and every row while busy are disabled.
    EXPECT_EQ(part(view, "display-A")->isEnabled(), !GetParam().busy);
    // This display is unavailable, so its row stays disabled whether or not the menu is busy.
    EXPECT_FALSE(part(view, "display-B")->isEnabled());
    // The view is never shown, so isVisible() would be false for every part. isVisibleTo() asks
    // whether the part would show if the view did.
    EXPECT_EQ(part(view, "setup")->isVisibleTo(&view), true);
    EXPECT_EQ(part(view, "quit")->isVisibleTo(&view), true);
}

// The parts of a resting menu whose window test cannot start, either because nothing is chosen or
// because the choice is unavailable.
const std::set<std::string> idle{"overview", "routing", "grant", "accessNote"};

INSTANTIATE_TEST_SUITE_P(
    Rows, MenuParts,
    testing::Values(
        Shown{"ReadyWithValidChoice", false, 0, "A", {"overview", "routing", "grant", "accessNote", "start"}},
        Shown{"NoChoiceNoStart", false, 0, {}, idle}, Shown{"UnavailableChoiceNoStart", false, 0, "B", idle},
        Shown{"PreviewHidesStart",
              false,
              1,
              "A",
              {"overview", "routing", "grant", "accessNote", "switchNote", "dismissAgents"}},
        Shown{"BusyShowsOnlyCancel", true, 0, "A", {"cancel"}},
        Shown{"BusyWithPreviews", true, 2, "A", {"cancel", "switchNote", "dismissAgents"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MenuView, RowsShowTheirChoiceAsPlainTextAndTheSelection) {
    lumaro::test::qtApp();
    MenuContent c = base();
    c.selected = "B"; // unavailable, yet shown as selected
    MenuView view(c);
    auto* row = part<DisplayRow>(view, "display-B");
    ASSERT_TRUE(row);
    // Chosen and enabled are independent: an unavailable display keeps its mark, so the user still
    // sees what was picked.
    EXPECT_TRUE(row->chosen());
    EXPECT_FALSE(row->isEnabled());
    EXPECT_EQ(row->accessibleName(), "<b>DELL</b>, 400 × 500");
    auto* label = row->findChild<QLabel*>("label");
    ASSERT_TRUE(label);
    // Without this format QLabel guesses from the text, and "<b>DELL</b>" would appear as a bold
    // DELL without its tags.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), "<b>DELL</b>");
    // The filled check mark takes the place of the open circle, so a row never shows both.
    EXPECT_TRUE(row->findChild<LineSymbol*>("circle") == nullptr);
    EXPECT_TRUE(row->findChild<LineSymbol*>("checkmark.circle.fill"));
    // The laptop symbol belongs to the built-in display, in addition to the circle that marks the
    // row as open to choice.
    EXPECT_TRUE(part<QPushButton>(view, "display-A")->findChild<LineSymbol*>("laptopcomputer"));
    EXPECT_TRUE(part<QPushButton>(view, "display-A")->findChild<LineSymbol*>("circle"));
    EXPECT_FALSE(part<DisplayRow>(view, "display-A")->chosen());
}

TEST(MenuView, EachControlCallsItsAction) {
    lumaro::test::qtApp();
    std::vector<std::string> calls;
    MenuContent c = base();
    // One preview is needed for the "dismissAgents" button to exist. It also hides "start", which
    // is therefore tested further down.
    c.agents = 1;
    c.choose = [&](const std::string& id) { calls.push_back("choose " + id); };
    c.quit = [&] { calls.push_back("quit"); };
    c.setup = [&] { calls.push_back("setup"); };
    c.overview = [&] { calls.push_back("overview"); };
    c.dismissAgents = [&] { calls.push_back("dismiss"); };
    c.changeAutomatic = [&](bool on) { calls.push_back(on ? "routing on" : "routing off"); };
    c.grant = [&] { calls.push_back("grant"); };
    c.toggle = [&] { calls.push_back("toggle"); };
    MenuView view(c);
    // The clicks run in this order, and the list below must match it entry by entry.
    for (const char* name : {"display-A", "quit", "setup", "overview", "dismissAgents", "routing", "grant"})
        part<QAbstractButton>(view, name)->click();
    // Routing is on in this content, so the button asks for off. The action gets the new value and
    // not the current one.
    EXPECT_EQ(calls, (std::vector<std::string>{"choose A", "quit", "setup", "overview", "dismiss",
                                               "routing off", "grant"}));

    calls.clear();
    // Without previews the start button comes back. Start and cancel share one action, so the two
    // clicks on the two views give "toggle" twice.
    c.agents = 0;
    MenuView ready(c);
    part<QAbstractButton>(ready, "start")->click();
    c.busy = true;
    MenuView busy(c);
    part<QAbstractButton>(busy, "cancel")->click();
    EXPECT_EQ(calls, (std::vector<std::string>{"toggle", "toggle"}));
}

TEST(MenuView, KeysReachQuitOverviewAndCancel) {
    lumaro::test::qtApp();
    std::vector<std::string> calls;
    MenuContent c = base();
    c.quit = [&] { calls.push_back("quit"); };
    c.overview = [&] { calls.push_back("overview"); };
    c.toggle = [&] { calls.push_back("toggle"); };
    MenuView idle(c);
    idle.show();
    idle.activateWindow();
    // Shortcuts work only in the active window, so keys sent before activation would be lost.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&idle));
    // Six keys are pressed over both views and four have an effect. At rest Return opens the
    // overview and Escape does nothing; while busy Return does nothing and Escape cancels. Ctrl+Q
    // quits in both.
    QTest::keyClick(&idle, Qt::Key_Return);
    QTest::keyClick(&idle, Qt::Key_Q, Qt::ControlModifier);
    QTest::keyClick(&idle, Qt::Key_Escape);
    // Hidden first, so that the busy view can become the active window and receive the next keys.
    idle.hide();
    c.busy = true;
    MenuView busy(c);
    busy.show();
    busy.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&busy));
    QTest::keyClick(&busy, Qt::Key_Return);
    QTest::keyClick(&busy, Qt::Key_Escape);
    QTest::keyClick(&busy, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(calls, (std::vector<std::string>{"overview", "quit", "toggle", "quit"}));
}

TEST(MenuView, LongDetailWrapsInsideTheFixedWidth) {
    lumaro::test::qtApp();
    MenuContent c = base();
    MenuView shortView(c);
    // Twelve sentences are far more than one line holds, so a label that did not wrap would have
    // to widen the view or cut its text.
    c.detail.clear();
    for (int i = 0; i < 12; ++i)
        c.detail += "A long status detail wraps onto further lines. ";
    MenuView longView(c);
    shortView.adjustSize();
    longView.adjustSize();
    // The width is the same for both texts, and only the height may grow with the content.
    EXPECT_EQ(longView.width(), MenuView::fixedWidth);
    EXPECT_EQ(shortView.width(), MenuView::fixedWidth);
    EXPECT_GT(longView.sizeHint().height(), shortView.sizeHint().height());
}

/// The image of `widget` as drawn on screen at twice its size.
QImage drawn(QWidget& widget) {
    QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
    // Two pixels for each point: the widget still draws in its own coordinates, while whoever
    // reads the image has to double them.
    image.setDevicePixelRatio(2);
    // A new QImage has undefined pixels, so it is filled before anything is drawn over it.
    image.fill(Qt::white);
    widget.render(&image);
    return image;
}

// Guards against two failures: an icon that exists but draws nothing, and two buttons that show
// the same symbol.
TEST(MenuView, EveryActionButtonShowsItsSymbol) {
    lumaro::test::qtApp();
    struct Row {
        const char* button;
        bool busy;
        int agents;
        bool automatic;
    };
    // Routing comes twice, since pausing and resuming need different symbols. Each state is chosen
    // so that its button exists: cancel needs busy, and dismissAgents needs a preview.
    const Row rows[] = {{"overview", false, 0, true}, {"dismissAgents", false, 1, true},
                        {"routing", false, 0, true},  {"routing", false, 0, false},
                        {"grant", false, 0, true},    {"cancel", true, 0, true},
                        {"start", false, 0, true}};
    std::map<std::string, QImage> symbols;
    for (const Row& row : rows) {
        MenuContent c = base();
        c.busy = row.busy;
        c.agents = row.agents;
        c.automatic = row.automatic;
        MenuView view(c);
        auto* button = part<QPushButton>(view, row.button);
        ASSERT_TRUE(button) << row.button;
        // The suffix keeps the two routing rows apart in the map; with one key the second image
        // would replace the first.
        const std::string name = std::string(row.button) + (row.automatic ? "" : " resumed");
        ASSERT_FALSE(button->icon().isNull()) << name;
        const QImage image = button->icon().pixmap(button->iconSize(), 2.0).toImage();
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                opaque += qAlpha(image.pixel(x, y)) > 128;
        // More than a tenth of the pixels must be over half opaque. For an image of 32 × 32 pixels
        // that means more than 102.
        EXPECT_GT(opaque, image.width() * image.height() / 10) << name << ": a drawn symbol";
        // Each symbol is compared with all those before it, so the seven rows give 21 pairs and
        // each pair is compared once.
        for (const auto& [other, seen] : symbols)
            EXPECT_NE(seen, image) << name << " and " << other << " differ";
        symbols[name] = image;
    }
}

TEST(MenuView, ADisabledRowGreysItsSizeLineToo) {
    lumaro::test::qtApp();
    // Builds a view in the given state and returns the darkest value in its size line alone. The
    // view is never shown, so it is sized and polished by hand before it is drawn.
    const auto sizeLine = [](bool busy) {
        MenuContent c = base();
        c.busy = busy;
        MenuView view(c);
        view.resize(view.sizeHint());
        view.ensurePolished();
        auto* detail = part<DisplayRow>(view, "display-A")->findChild<QLabel*>("detail");
        return darkest(drawn(*detail));
    };
    // A higher value is lighter. The margin of 40 asks for a difference one can see and not just
    // one of smoothing at the edges.
    EXPECT_GT(sizeLine(true), sizeLine(false) + 40) << "lighter while a window test runs";
}

TEST(MenuView, ASymbolKeepsAGapBeforeItsLabel) {
    lumaro::test::qtApp();
    for (const char* name : {"overview", "routing", "grant"}) {
        MenuView view(base());
        view.resize(view.sizeHint());
        // Nothing is shown, so the layout has to be run by hand; otherwise the button would not
        // yet have its final size and place.
        view.layout()->activate();
        auto* button = part<QPushButton>(view, name);
        ASSERT_TRUE(button) << name;
        const QImage image = drawn(*button);
        // The button's plain surface, taken in the middle and two points below the top edge, above
        // symbol and text.
        const QColor ground(image.pixel(image.width() / 2, 4));
        // Tells whether column x holds any drawing. It looks only at the middle half of the
        // height, so the button's top and bottom edges do not count: a height of 56 pixels is read
        // from row 14 to row 41.
        const auto inked = [&](int x) {
            for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y)
                if (std::abs(QColor(image.pixel(x, y)).lightness() - ground.lightness()) > 60)
                    return true;
            return false;
        };
        // Between the button's edges: the symbol's columns, then blank ones, then the label's.
        int x = 16;
        // The three loops must run in this order, each starting where the last one stopped: up to
        // the symbol, across it, then over the gap, which is counted.
        while (x < image.width() && !inked(x))
            ++x;
        while (x < image.width() && inked(x))
            ++x;
        int blank = 0;
        while (x < image.width() && !inked(x))
            ++x, ++blank;
        // The image has two pixels for each point, so at least 8 blank columns are needed for 4
        // points.
        EXPECT_GE(blank / 2, 4) << name << ": points between symbol and label";
        // If no label followed, the last loop would run to the image's end and a missing text
        // would pass for a very wide gap.
        EXPECT_LT(x, image.width() - 16) << name << ": a label after the symbol";
    }
}

/// How far apart two colours are: the largest difference of their channels.
int distance(QColor a, QColor b) {
    return std::max(
        {std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

TEST(MenuView, TheSelectionCirclesGrowWithTheFontAndStandOutInBothAppearances) {
    lumaro::test::qtApp();
    struct Row {
        const char* name;
        bool dark;
        double points;
    };
    const Row rows[] = {{"light, 11 points", false, 11},
                        {"dark, 11 points", true, 11},
                        {"light, 18 points", false, 18},
                        {"dark, 18 points", true, 18}};
    // Kept because the loop changes the palette of the whole application; it is put back after the
    // last row.
    const QPalette palette = QApplication::palette();
    test::ScopedSystemFont font;
    for (const Row& row : rows) {
        // As a desktop sets them: before the view is built, which takes its colours then.
        QApplication::setPalette(row.dark ? SampleRenderer::dark() : SampleRenderer::light());
        font.set(SampleRenderer::font(row.points));
        MenuContent c = base();
        // Here the second display is available, so its open circle is drawn in its normal colour
        // and not greyed.
        c.displays = {left, {"B", "Studio", "400 × 500", false, true}};
        MenuView view(c);
        view.resize(view.sizeHint());
        view.layout()->activate();
        QImage image(view.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        // Uses the view's own background colour, so that anything translucent blends with the
        // right ground in the dark appearance too.
        image.fill(view.palette().color(QPalette::Window));
        view.render(&image);
        auto* chosenRow = part<DisplayRow>(view, "display-A");
        auto* chosen = chosenRow->findChild<LineSymbol*>("checkmark.circle.fill");
        auto* open = part<DisplayRow>(view, "display-B")->findChild<LineSymbol*>("circle");
        ASSERT_TRUE(chosen && open) << row.name;
        // Measured from the label's real font, so the size asked of the symbol grows with the
        // font: a text height of 20 needs a symbol of at least 16.
        const int text = chosenRow->findChild<QLabel*>("label")->fontMetrics().height();
        EXPECT_GE(chosen->height(), text * 4 / 5) << row.name << ": as large as the row's text";
        EXPECT_EQ(open->size(), chosen->size()) << row.name;

        // Reads the colour at a point given in the part's own coordinates: the point is moved into
        // the view and doubled to reach the pixel. Negative values are allowed and read the row
        // beside the part.
        const auto at = [&](const QWidget& part, QPointF p) {
            const QPointF inView = QPointF(part.mapTo(&view, QPoint())) + p;
            return QColor(image.pixel((inView * 2).toPoint()));
        };
        const QPointF c0(chosen->width() / 2.0, chosen->height() / 2.0);
        // The disc's radius: half the height less an inset of a twelfth of the height, but at
        // least 1.5. A height of 16 gives 8 − 1.5 = 6.5, and a height of 24 gives 12 − 2 = 10. The
        // samples below are fractions of it, so they fit any font size.
        const double r = chosen->height() / 2.0 - std::max(1.5, chosen->height() / 12.0);
        // Four points left of the symbol, where only the row's own background is drawn. For the
        // chosen row this includes its tint.
        const QColor rowGround = at(*chosen, {-4, c0.y()});
        // High in the disc, above the check mark, so only the fill is read. With a radius of 10
        // this lies 7 points over the centre.
        const QColor accent = at(*chosen, c0 + QPointF(0, -0.7 * r));
        // In the dark appearance the accent comes from the palette's highlight, in the light one
        // from the theme's own token.
        const QColor given = row.dark ? SampleRenderer::dark().color(QPalette::Highlight)
                                      : Colours::token(TokensColors::accent);
        // The limits of 24 and 12 leave room for blending and smoothing, so the colours need not
        // match exactly.
        EXPECT_LT(distance(accent, given), 24) << row.name << ": the disc in the accent";
        EXPECT_LT(distance(at(*chosen, c0 + QPointF(-0.1 * r, 0.35 * r)), rowGround), 12)
            << row.name << ": the row's own tint shows through the check mark";

        const QColor openGround = at(*open, {-4, open->height() / 2.0});
        // The ring is thin and its place is not assumed: the whole symbol is read in half points,
        // which is each pixel of the image, and the pixel furthest from the ground counts.
        int strongest = 0;
        for (int y = 0; y < open->height() * 2; ++y)
            for (int x = 0; x < open->width() * 2; ++x)
                strongest = std::max(strongest, distance(at(*open, {x / 2.0, y / 2.0}), openGround));
        // In the secondary colour: plainly there, yet softer than the text.
        EXPECT_GT(strongest, 70) << row.name << ": the open circle stands out from its row";
        // An upper limit as well: a circle as strong as the text would compete with the label and
        // look like a selection.
        EXPECT_LT(strongest, 170) << row.name << ": the open circle is softer than the text";
    }
    QApplication::setPalette(palette);
}

} // namespace
