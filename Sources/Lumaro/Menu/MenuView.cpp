// The status menu's view: header, overview, AI display rows, previews, routing, status and the window test.
#include "Menu/MenuView.h"

#include "Menu/DisplayRow.h"
#include "Menu/MenuAccessibility.h"
#include "Menu/StatusStack.h"
#include "Widgets/LineSymbol.h"

#include "Theme/TokensColors.h"
#include "Widgets/Colours.h"
#include "Widgets/Divider.h"
#include "Widgets/Fonts.h"
#include "Widgets/PlainText.h"
#include "Widgets/WrappingButton.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumaro {

namespace {

/// Every text of the menu, one table a language.
struct MenuTexts {
    const char* setupHelp;
    const char* quit;
    const char* overview;
    const char* aiDisplay;
    const char* switchingCloses;
    const char* closePreviews;
    const char* pauseRouting;
    const char* resumeRouting;
    const char* setUpAccess;
    const char* accessAll;
    const char* chooseApps;
    const char* cancel;
    const char* startTest;

    // Both tables are built on first use and live until the program ends, so the returned
    // reference stays valid. The initialisers must follow the order of the fields, and a field
    // left out would be null.
    static const MenuTexts& of(bool german) {
        static const MenuTexts english{
            .setupHelp = "Set up Lumaro for agents",
            .quit = "Quit",
            .overview = "Window overview",
            .aiDisplay = "AI display",
            .switchingCloses = "Switching closes previews.",
            .closePreviews = "Close previews",
            .pauseRouting = "Pause routing",
            .resumeRouting = "Resume routing",
            .setUpAccess = "Set up app access",
            .accessAll = "Lumaro has access to all apps.",
            .chooseApps = "Choose apps for automatic routing.",
            .cancel = "Cancel",
            .startTest = "Start window test",
        };
        static const MenuTexts deutsch{
            .setupHelp = "Lumaro für Agenten einrichten",
            .quit = "Beenden",
            .overview = "Fensterübersicht",
            .aiDisplay = "KI-Display",
            .switchingCloses = "Ein Wechsel schließt die Vorschauen.",
            .closePreviews = "Vorschauen schließen",
            .pauseRouting = "Zuordnung pausieren",
            .resumeRouting = "Zuordnung fortsetzen",
            .setUpAccess = "App-Zugriff einrichten",
            .accessAll = "Lumaro hat Zugriff auf alle Apps.",
            .chooseApps = "Apps für die automatische Zuordnung auswählen.",
            .cancel = "Abbrechen",
            .startTest = "Fensterprobe starten",
        };
        return german ? deutsch : english;
    }
};

QString text(const char* value) {
    // The German texts hold letters outside ASCII, so they have to be read as UTF-8.
    return QString::fromUtf8(value);
}

struct Tones {
    QColor accent;
    QColor muted;
};

// Picks the colours from the view's palette at the time of the call; widgets already built keep
// theirs.
Tones tones(const QWidget& view) {
    const QPalette& palette = view.palette();
    // Lightness runs from 0 to 255: a window of grey 32 counts as dark, one of grey 240 as light.
    const bool dark = palette.color(QPalette::Window).lightness() < 128;
    // Light appearance: the product's tokens; dark: the system's own colours.
    if (dark)
        return {palette.color(QPalette::Highlight), palette.color(QPalette::WindowText)};
    return {Colours::token(TokensColors::accent), Colours::token(TokensColors::inkMuted)};
}

// At least 44 high and as wide as the layout allows; the fixed vertical policy keeps spare height
// from stretching it.
QPushButton* wide(const QString& label, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(label, parent);
    button->setObjectName(name);
    button->setMinimumHeight(44);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

/// The button's symbol before its label, in the colour of its label.
void withSymbol(QPushButton* button, LineSymbol::Shape shape, const QColor& colour) {
    // Four fifths of the text height: 20 gives a symbol of 16.
    const int size = button->fontMetrics().height() * 4 / 5;
    // A label's width of a blank between symbol and label, as a label beside a symbol reads.
    const int gap = std::max(4, button->fontMetrics().horizontalAdvance(' '));
    button->setIcon(LineSymbol::icon(shape, size, colour, gap));
    // The icon size has to include the gap that is drawn into the icon, or the symbol would be
    // scaled down to fit. The temporary symbol exists only to tell its size.
    button->setIconSize(LineSymbol(shape, size).sizeHint() + QSize(gap, 0));
}

/// Breaks the button's label at blanks where one line would not fit the menu, so that a large font wraps
/// it instead of cutting it; assistive technology still reads it as one line.
void wrapToFit(QPushButton* button) {
    // Applies a pending style sheet first, so that the font measured below has the weight set by
    // prominent(). Both prominent() and withSymbol() therefore come before this call.
    button->ensurePolished();
    // Takes off the menu's margins of 16 a side, the icon and 12 of padding a side: an icon 36
    // wide leaves fixedWidth - 92.
    const int room = MenuView::fixedWidth - 2 * 16 - button->iconSize().width() - 2 * 12;
    const QFontMetrics metrics(button->font());
    const QString label = button->text();
    if (metrics.horizontalAdvance(label) <= room)
        return;
    const QStringList lines = WrappingButton::broken(label, metrics, room);
    // Set before the text gets its line breaks, from the unbroken label.
    button->setAccessibleName(label);
    button->setText(lines.join('\n'));
    // Two lines at a spacing of 20 need 2 * 20 + 16 = 56; a result below 44 is raised to 44.
    button->setMinimumHeight(std::max(44, metrics.lineSpacing() * static_cast<int>(lines.size()) + 16));
}

QColor labelColour(const QWidget& view) {
    return view.palette().color(QPalette::ButtonText);
}

// Sets the button's whole style sheet, so an earlier one on the button would be lost.
void prominent(QPushButton* button) {
    // Tinted with the token accent in both appearances.
    button->setStyleSheet(QString("QPushButton { background-color: %1; color: white; border-radius: 6px; "
                                  "font-weight: 600; } QPushButton:disabled { background-color: gray; }")
                              .arg(Colours::css(Colours::token(TokensColors::accent))));
}

} // namespace

// The content has to be in place before build reads it. The buttons' handlers also read content_
// when they fire, so it is kept for as long as the view.
MenuView::MenuView(MenuContent content, QWidget* parent) : QWidget(parent), content_(std::move(content)) {
    MenuAccessibility::install();
    setAccessibleName("Lumaro");
    build();
}

// Runs once, from the constructor, and adds the sections from top to bottom in the order of the
// calls. Nothing here updates a widget later, so changed content needs a new view.
void MenuView::build() {
    const MenuContent& c = content_;
    const MenuTexts& words = MenuTexts::of(c.german);
    setFixedWidth(fixedWidth);
    auto* root = new QVBoxLayout(this);
    root->setSpacing(16);
    root->setContentsMargins(16, 16, 16, 16);
    header(*root);
    // While a window test runs the overview button and its Return and Enter shortcuts are left out
    // together.
    if (!c.busy)
        overviewButton(*root);
    displaySection(*root);
    // Shown only with previews open; three of them give "Close previews (3)". It stays available
    // during a window test.
    if (c.agents >= 1) {
        auto* dismiss =
            wide(text(words.closePreviews) + " (" + QString::number(c.agents) + ")", "dismissAgents", this);
        withSymbol(dismiss, LineSymbol::Shape::closeCircle, labelColour(*this));
        wrapToFit(dismiss);
        connect(dismiss, &QPushButton::clicked, this, [this] { content_.dismissAgents(); });
        root->addWidget(dismiss);
    }
    root->addWidget(Divider::line(this));
    // This section ends with a divider of its own, so a running test leaves one divider above the
    // status instead of two.
    if (!c.busy)
        routingAndAccess(*root);
    root->addWidget(new StatusStack(QString::fromStdString(c.headline), QString::fromStdString(c.detail),
                                    tones(*this).muted, this));
    windowTest(*root);
}

// Built whether or not a test is running, so setup and quit can always be reached.
void MenuView::header(QVBoxLayout& root) {
    const MenuContent& c = content_;
    const MenuTexts& words = MenuTexts::of(c.german);
    const Tones tone = tones(*this);
    auto* header = new QHBoxLayout;
    // The style's own spacing, not the menu's 16 that a nested layout would take over.
    header->setSpacing(style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing));
    auto* mark = new LineSymbol(LineSymbol::Shape::window, 18, this);
    mark->setStyleSheet(Colours::textSheet(tone.accent));
    header->addWidget(mark);
    auto* product = PlainText::label("Lumaro", this);
    product->setFont(Fonts::weighted(font(), QFont::Bold));
    header->addWidget(product);
    header->addStretch();
    auto* gear = new QToolButton(this);
    gear->setObjectName("setup");
    gear->setText(QString::fromUtf8("\u2699"));
    gear->setAutoRaise(true);
    // The glyph at the body size is a speck in its 44-point frame; a symbol there reads at title size.
    gear->setFont(Fonts::scaled(font(), 1.6));
    gear->setFixedSize(44, 44);
    const QString setupHelp = text(words.setupHelp);
    gear->setToolTip(setupHelp);
    gear->setAccessibleName(setupHelp);
    connect(gear, &QToolButton::clicked, this, [this] { content_.setup(); });
    header->addWidget(gear);
    auto* quit = new QPushButton(text(words.quit), this);
    quit->setObjectName("quit");
    quit->setFlat(true);
    quit->setMinimumSize(44, 44);
    quit->setStyleSheet(Colours::textSheet(tone.muted));
    connect(quit, &QPushButton::clicked, this, [this] { content_.quit(); });
    header->addWidget(quit);
    root.addLayout(header);
    auto* quitKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    // The shortcut works only while the menu or a widget inside it has the focus, so it does not
    // take the key from other windows.
    quitKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(quitKey, &QShortcut::activated, this, [this] { content_.quit(); });
}

void MenuView::overviewButton(QVBoxLayout& root) {
    const MenuContent& c = content_;
    const MenuTexts& words = MenuTexts::of(c.german);
    auto* overview = wide(text(words.overview), "overview", this);
    prominent(overview);
    withSymbol(overview, LineSymbol::Shape::windowGroup, Qt::white);
    wrapToFit(overview);
    // Qt lets a default button answer Return only inside a dialog; in this plain widget the
    // shortcuts below do that.
    overview->setDefault(true);
    connect(overview, &QPushButton::clicked, this, [this] { content_.overview(); });
    root.addWidget(overview);
    // Return on the main keys and Enter on the number pad are separate keys in Qt, so each needs
    // its own shortcut.
    for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { content_.overview(); });
    }
}

// Adds one row for each display in the order of the content. With previews open, a note first
// warns that switching closes them.
void MenuView::displaySection(QVBoxLayout& root) {
    const MenuContent& c = content_;
    const MenuTexts& words = MenuTexts::of(c.german);
    const Tones tone = tones(*this);
    auto* section = new QVBoxLayout;
    section->setSpacing(4);
    auto* heading = PlainText::label(text(words.aiDisplay), this);
    heading->setObjectName("displayHeading");
    heading->setFont(Fonts::weighted(font(), QFont::DemiBold, 0.92));
    section->addWidget(heading);
    if (c.agents >= 1) {
        auto* note = PlainText::label(text(words.switchingCloses), this);
        note->setObjectName("switchNote");
        note->setWordWrap(true);
        note->setStyleSheet(Colours::textSheet(tone.muted));
        section->addWidget(note);
    }
    for (const TargetChoice& choice : c.displays) {
        // With nothing selected no row is marked; if several displays shared the selected id, each
        // of them would be.
        const bool chosen = c.selected && *c.selected == choice.id;
        auto* row = new DisplayRow(choice, chosen, tone.accent, tone.muted, this);
        // A row can be chosen and disabled at once, when its display is unavailable or a test is
        // running.
        row->setEnabled(choice.available && !c.busy);
        // The handler outlives this pass of the loop, so it gets its own copy of the id instead of
        // the reference.
        const std::string id = choice.id;
        connect(row, &QPushButton::clicked, this, [this, id] { content_.choose(id); });
        section->addWidget(row);
    }
    root.addLayout(section);
}

// Left out while a window test runs, together with the divider at its end.
void MenuView::routingAndAccess(QVBoxLayout& root) {
    const MenuContent& c = content_;
    const MenuTexts& words = MenuTexts::of(c.german);
    const Tones tone = tones(*this);
    auto* access = new QVBoxLayout;
    access->setSpacing(4);
    // Label and symbol name what a click will do, not the present state: with routing on, the
    // button offers to pause it.
    auto* routing = wide(c.automatic ? text(words.pauseRouting) : text(words.resumeRouting), "routing", this);
    withSymbol(routing, c.automatic ? LineSymbol::Shape::pauseCircle : LineSymbol::Shape::playCircle,
               labelColour(*this));
    wrapToFit(routing);
    // Passes the opposite of the value the view was built with. The view does not change content_
    // itself, so the label turns over only in a view built from new content.
    connect(routing, &QPushButton::clicked, this, [this] { content_.changeAutomatic(!content_.automatic); });
    access->addWidget(routing);
    auto* grant = wide(text(words.setUpAccess), "grant", this);
    withSymbol(grant, LineSymbol::Shape::lock, labelColour(*this));
    wrapToFit(grant);
    connect(grant, &QPushButton::clicked, this, [this] { content_.grant(); });
    access->addWidget(grant);
    // Only full access gets the first text; no access and selected apps share the second.
    auto* note =
        PlainText::label(c.scope == WindowAccess::all ? text(words.accessAll) : text(words.chooseApps), this);
    note->setObjectName("accessNote");
    note->setWordWrap(true);
    note->setStyleSheet(Colours::textSheet(tone.muted));
    access->addWidget(note);
    root.addLayout(access);
    root.addWidget(Divider::line(this));
}

// Offers cancel during a test, start when there are no previews and the selected display is
// available, and otherwise nothing. With two previews open, for example, the start button is
// missing until they are closed.
void MenuView::windowTest(QVBoxLayout& root) {
    const MenuContent& c = content_;
    const MenuTexts& words = MenuTexts::of(c.german);
    if (c.busy) {
        auto* cancel = wide(text(words.cancel), "cancel", this);
        prominent(cancel);
        withSymbol(cancel, LineSymbol::Shape::stop, Qt::white);
        wrapToFit(cancel);
        // Cancel and start call the same toggle action, so the receiver has to tell from its own
        // state which one is meant.
        connect(cancel, &QPushButton::clicked, this, [this] { content_.toggle(); });
        root.addWidget(cancel);
        // Escape exists only while a test runs; at other times the view leaves the key to whatever
        // contains it.
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
        escape->setContext(Qt::WidgetWithChildrenShortcut);
        connect(escape, &QShortcut::activated, this, [this] { content_.toggle(); });
    } else if (c.agents == 0 && c.valid()) {
        auto* start = wide(text(words.startTest), "start", this);
        withSymbol(start, LineSymbol::Shape::play, labelColour(*this));
        wrapToFit(start);
        connect(start, &QPushButton::clicked, this, [this] { content_.toggle(); });
        root.addWidget(start);
    }
}

} // namespace lumaro
