// The app-access window's view: the chooser of supported apps, and the result and files pages.
#include "Setup/AccessSetup.h"

#include "Setup/SetupSymbol.h"
#include "Setup/SetupWidgets.h"
#include "Widgets/AccessibleParts.h"
#include "Widgets/Colours.h"
#include "Widgets/Divider.h"
#include "Widgets/Fonts.h"
#include "Widgets/MouseArea.h"
#include "Widgets/PlainText.h"
#include "Widgets/TickBox.h"
#include "WindowAccess.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace lumaro {

namespace {

/// Every text of the view, in one language.
struct Texts {
    // Both tables below fill these fields by position, and all of them are plain strings, so a
    // text in the wrong place still compiles and shows up under another control. A new field needs
    // its text at the same place in both tables; one left out at the end would be null.
    const char* title;
    const char* appFiles;
    const char* checkAgain;
    const char* showPending;
    const char* notTargeted;
    const char* noApps;
    const char* someMissing;
    const char* allAllowed;
    const char* android;
    const char* revocable;
    const char* settings;
    const char* cancel;
    const char* done;
    const char* requestAccess;
    const char* allowed;
    const char* unconfirmed;
    const char* noAccess;
    const char* checkComplete;
    const char* accessRequested;
    const char* noPending;
    const char* onePending;
    // The number goes between these two, so their blanks belong to the text: three pending apps
    // read "Lumaro still needs access to 3 apps."
    const char* manyPendingBefore;
    const char* manyPendingAfter;
    const char* registrationFailed;
    const char* actionFailed;
    const char* selectManually;
    const char* stepCopy;
    const char* stepPicker;
    const char* stepAllow;
    const char* backToApps;
    const char* showInFinder;
    const char* copyPath;
    const char* copied;
    const char* pathUnavailable;
};

constexpr Texts english{
    "App access",
    "App files",
    "Check again",
    "Show pending requests",
    "This version of macOS manages access in System Settings.",
    "No supported apps found. Check again after installing a tool such as Chrome for Testing.",
    "Choose the apps whose windows Lumaro may move automatically. If macOS stays silent, we’ll show you the "
    "app files.",
    "Lumaro has access to all listed apps.",
    "Android Emulator detected. Without an app identifier, macOS cannot grant separate access.",
    "Access may also allow control of selected apps. You can revoke it in System Settings.",
    "System Settings",
    "Cancel",
    "Done",
    "Request access",
    "Allowed",
    "Unconfirmed",
    "No access",
    "Check complete",
    "Access requested",
    "No pending requests for installed apps. Check each app’s current access in the list.",
    "One permission is still pending.",
    "Lumaro still needs access to ",
    " apps.",
    "macOS could not register an app. Select the file manually.",
    "Action failed. Check whether the app is still installed.",
    "Select apps manually",
    "Copy one app path. Open System Settings and click ⓘ next to Lumaro to edit the app selection.",
    "In a file picker, press ⇧⌘G, paste with ⌘V and press Return. Repeat for each app you want to allow.",
    "Allow only the apps you want. Check access again when done.",
    "Back to apps",
    "Show in Finder",
    "Copy path",
    "Copied",
    "Path unavailable",
};

// The order is that of the English table. Neighbouring literals without a comma form one text; a
// comma between them would push every later text one field down.
constexpr Texts deutsch{
    "App-Zugriff",
    "App-Dateien",
    "Erneut prüfen",
    "Offene Anfragen anzeigen",
    "Diese macOS-Version verwaltet den Zugriff in den Systemeinstellungen.",
    "Keine unterstützten Apps gefunden. Installiere zum Beispiel Chrome for Testing und prüfe erneut.",
    "Wähle die Apps, deren Fenster Lumaro automatisch verschieben darf. Bleibt der macOS-Dialog aus, zeigen "
    "wir dir die App-Dateien.",
    "Alle aufgeführten Apps sind freigegeben.",
    "Android-Emulator erkannt. Ohne eigene App-Kennung kann macOS ihn nicht einzeln freigeben.",
    "Der Zugriff kann auch die Steuerung der gewählten Apps erlauben. Du kannst ihn in den "
    "Systemeinstellungen "
    "widerrufen.",
    "Systemeinstellungen",
    "Abbrechen",
    "Fertig",
    "Zugriff anfragen",
    "Freigegeben",
    "Nicht bestätigt",
    "Zugriff fehlt",
    "Prüfung abgeschlossen",
    "Zugriff angefragt",
    "Keine offenen Anfragen für installierte Apps. Die aktuelle Freigabe steht bei jeder App in der Liste.",
    "Für eine App fehlt noch die Freigabe.",
    "Für ",
    " Apps fehlt noch die Freigabe.",
    "macOS konnte eine App nicht registrieren. Wähle die Datei manuell aus.",
    "Aktion fehlgeschlagen. Prüfe erneut, ob die App noch installiert ist.",
    "Apps manuell auswählen",
    "Kopiere den App-Pfad. Klicke in den Systemeinstellungen neben Lumaro auf ⓘ und ändere die App-Auswahl.",
    "Drücke im Dateidialog ⇧⌘G, dann ⌘V und Return. Wiederhole das für jede App.",
    "Erlaube nur gewünschte Apps. Prüfe dann erneut.",
    "Zur App-Liste",
    "Im Finder zeigen",
    "Pfad kopieren",
    "Kopiert",
    "Kein Pfad verfügbar",
};

// The texts hold umlauts and key symbols, so they are decoded as UTF-8 rather than Latin-1.
QString q(const char* text) {
    return QString::fromUtf8(text);
}

QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

/// A default-style button of the large control size: its label keeps a margin on each side that grows with
/// the font, where the style's own would leave a large label touching the frame.
void large(QPushButton* button) {
    // Measures the label and font the button has now, so both must be set before the call. A label
    // 80 wide with a margin of 12 gives a minimum width of 104, and a text height of 17 gives 29,
    // which the lower bound raises to 32.
    const QFontMetrics metrics(button->font());
    const int margin = Fonts::length(button->font(), 12);
    button->setMinimumWidth(metrics.horizontalAdvance(button->text()) + 2 * margin);
    button->setMinimumHeight(std::max(32, metrics.height() + margin));
}

/// The button's symbol before its label, as large as the label's text and a blank's width from it.
void withSymbol(QPushButton* button, SetupSymbol::Shape shape, const QColor& colour) {
    const int size = Fonts::length(button->font(), 14);
    // The gap is part of the icon, so the icon size has to include it: a 14 pixel symbol with a
    // gap of 4 asks for 18 by 14. The lower bound of 4 holds for fonts with a very narrow blank.
    const int gap = std::max(4, button->fontMetrics().horizontalAdvance(' '));
    button->setIcon(SetupSymbol::icon(shape, size, colour, gap));
    button->setIconSize(QSize(size + gap, size));
}

/// A borderless button in the accent colour with a symbol in front of its text.
QPushButton* plainButton(const QString& label, SetupSymbol::Shape shape, const QColor& accent,
                         QWidget* parent) {
    auto* button = new QPushButton(label, parent);
    button->setFlat(true);
    withSymbol(button, shape, accent);
    button->setMinimumHeight(44);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QString("QPushButton { color: %1; border: none; padding: 0 6px; }").arg(Colours::css(accent)));
    return button;
}

// Replaces the button's whole style sheet, so a sheet set earlier would be lost. When disabled,
// the button keeps the same tint at an alpha of 110 out of 255, about 43 percent.
void prominent(QPushButton* button, const QColor& tint) {
    button->setMinimumHeight(44);
    button->setStyleSheet(QString("QPushButton { background-color: %1; color: white; border-radius: 6px; "
                                  "padding: 0 14px; font-weight: 600; } "
                                  "QPushButton:disabled { background-color: %2; color: #f0f0f0; }")
                              .arg(Colours::css(tint))
                              .arg(Colours::css(QColor(tint.red(), tint.green(), tint.blue(), 110))));
}

QScrollArea* scroller(QWidget* content, QWidget* parent) {
    auto* area = new QScrollArea(parent);
    // The content takes the width of the viewport, so long texts wrap instead of running out of
    // reach, as there is no horizontal scroll bar.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The area takes ownership here, which is why the content may be built without a parent.
    area->setWidget(content);
    // The controls inside are the stops; the area scrolls to the one focused.
    area->setFocusPolicy(Qt::NoFocus);
    area->viewport()->setAutoFillBackground(false);
    // setWidget() turns this fill on, so it has to be turned off afterwards; otherwise the content
    // would cover the page's own colour.
    content->setAutoFillBackground(false);
    return area;
}

/// A rounded card on the card colour holding rows separated by dividers.
QFrame* card(const SetupPalette& tone, QWidget* parent) {
    auto* frame = new QFrame(parent);
    // The selector below matches this name, which keeps the colour and the rounding off the frames
    // and labels inside, since QLabel is a QFrame too. A card given another name loses its look.
    frame->setObjectName("card");
    frame->setStyleSheet(
        QString("QFrame#card { background-color: %1; border-radius: 16px; }").arg(Colours::css(tone.card)));
    auto* stack = new QVBoxLayout(frame);
    stack->setSpacing(0);
    stack->setContentsMargins(16, 0, 16, 0);
    return frame;
}

// Without a default label, a compiler that warns about unhandled enumerators points here when an
// app is added; until then that app gets the globe.
SetupSymbol::Shape appSymbol(SetupApp app) {
    switch (app.value()) {
    case SetupApp::deviceHub:
        return SetupSymbol::Shape::laptopAndPhone;
    case SetupApp::simulator:
        return SetupSymbol::Shape::phone;
    case SetupApp::chrome:
    case SetupApp::webkit:
        break;
    }
    return SetupSymbol::Shape::globe;
}

// Object names are built from this identifier rather than from a translated text, so they stay the
// same in both languages.
QString identity(SetupApp app) {
    return q(app.rawValue());
}

} // namespace

AccessSetup::AccessSetup(SetupModel& model, bool german, SystemVersion version, QWidget* parent)
    : QWidget(parent), model(model), german(german), version(version) {
    AccessibleParts::install();
    auto* holder = new QVBoxLayout(this);
    holder->setContentsMargins(0, 0, 0, 0);
    // Every change of the model rebuilds the whole page, so no widget has to be kept in step on
    // its own. The model is held by reference and must outlive the view.
    connect(&model, &SetupModel::changed, this, [this] { body(); });
    body();
}

// Replaces the page with a new one made from the model's present state. The order matters: focus
// leaves the old page while that still exists and enters the new one once it is in the layout and
// shown. Handlers of the page's own buttons edit the model and can end up here while their button
// is still in its click, so the old page must not be destroyed on the spot; SetupWidgets::retire
// takes it over.
void AccessSetup::body() {
    focus.leave(page_);
    if (page_)
        SetupWidgets::retire(page_);
    // Read again on each rebuild, so a page uses the colours in force when it is built.
    tone = SetupPalette::of(*this);
    page_ = new QWidget(this);
    page_->setObjectName(model.selection.page == SetupSelection::Page::chooser ? "chooser" : "result");
    QPalette background = page_->palette();
    background.setColor(QPalette::Window, tone.page);
    page_->setPalette(background);
    page_->setAutoFillBackground(true);
    auto* root = new QVBoxLayout(page_);
    root->setSpacing(16);
    root->setContentsMargins(24, 24, 24, 24);
    if (model.selection.page == SetupSelection::Page::chooser)
        chooser(*root);
    else
        result(*root);
    layout()->addWidget(page_);
    page_->show();
    focus.enter(page_);
}

// The first rule that fits wins: a snapshot that is not targeted gets the System Settings text
// even if no app was found, and a single missing app is enough for the text that asks for a
// choice. Only when none is missing does the last text appear.
QString AccessSetup::guidance() const {
    const Texts& t = german ? deutsch : english;
    const AccessSnapshot& s = model.selection.snapshot;
    if (!s.targeted)
        return q(t.notTargeted);
    if (s.installed.empty())
        return q(t.noApps);
    for (SetupApp app : s.apps())
        if (s.missing(app))
            return q(t.someMissing);
    return q(t.allAllowed);
}

// Builds a new button for each header, as the pages do not share widgets. Its click only asks the
// model to refresh; the page changes when the model reports a change.
QPushButton* AccessSetup::checkAgain(QWidget* parent) {
    const Texts& t = german ? deutsch : english;
    auto* button = plainButton(q(t.checkAgain), SetupSymbol::Shape::arrowClockwise, tone.accent, parent);
    button->setObjectName("checkAgain");
    connect(button, &QPushButton::clicked, this, [this] { model.refresh(); });
    return button;
}

QWidget* AccessSetup::failureLine(QWidget* parent) {
    const Texts& t = german ? deutsch : english;
    auto* line = SetupWidgets::plain(q(t.actionFailed), parent, true);
    line->setObjectName("actionFailed");
    line->setStyleSheet(Colours::textSheet(tone.failure));
    return line;
}

void AccessSetup::chooser(QBoxLayout& root) {
    const Texts& t = german ? deutsch : english;
    const SetupSelection& selection = model.selection;
    const AccessSnapshot& snapshot = selection.snapshot;
    // One missing app in a targeted snapshot is enough to offer both the app files in the header
    // and the request button in the bar, so the two appear and vanish together.
    bool anyMissing = false;
    for (SetupApp app : snapshot.apps())
        anyMissing = anyMissing || snapshot.missing(app);
    chooserHeader(root, snapshot.targeted && anyMissing);
    if (!selection.pending().empty()) {
        auto* pending = new QPushButton(q(t.showPending), page_);
        pending->setObjectName("showPending");
        large(pending);
        connect(pending, &QPushButton::clicked, this, [this] {
            model.edit([](SetupSelection& s) {
                // Looks at the selection as it is when the edit runs: if no request is left by
                // then, the page stays the chooser instead of moving to the result.
                s.page = s.requested.empty() ? SetupSelection::Page::chooser : SetupSelection::Page::result;
            });
        });
        auto* line = new QHBoxLayout;
        line->addWidget(pending);
        line->addStretch();
        root.addLayout(line);
    } else {
        auto* guide = SetupWidgets::plain(guidance(), page_, true);
        guide->setObjectName("guidance");
        guide->setStyleSheet(Colours::textSheet(tone.muted));
        root.addWidget(guide);
    }

    root.addWidget(scroller(chooserContent(), page_), 1);
    root.addWidget(Divider::line(page_));
    chooserBar(root, snapshot.targeted && anyMissing);
}

void AccessSetup::chooserHeader(QBoxLayout& root, bool offerFiles) {
    const Texts& t = german ? deutsch : english;
    auto* header = new QHBoxLayout;
    auto* title = SetupWidgets::plain(q(t.title), page_);
    title->setObjectName("title");
    QFont big = Fonts::points(font(), 30, QFont::Bold);
    title->setFont(big);
    header->addWidget(title);
    header->addStretch();
    if (offerFiles) {
        auto* files = plainButton(q(t.appFiles), SetupSymbol::Shape::folder, tone.accent, page_);
        files->setObjectName("appFiles");
        // Refreshes before the page changes. A rebuild may retire this button in between, so the
        // handler goes through the model and touches no widget of the page.
        connect(files, &QPushButton::clicked, this, [this] {
            model.refresh();
            model.edit([](SetupSelection& s) { s.page = SetupSelection::Page::files; });
        });
        header->addWidget(files);
        header->addSpacing(8);
    }
    header->addWidget(checkAgain(page_));
    root.addLayout(SetupWidgets::flow(header, contentWidth));
}

// Returns a widget without a parent, which scroller() hands to the scroll area. With no app
// installed the card and the revocation note are left out, and only the Android note and the
// failure line can appear.
QWidget* AccessSetup::chooserContent() {
    const Texts& t = german ? deutsch : english;
    const AccessSnapshot& snapshot = model.selection.snapshot;
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setSpacing(16);
    stack->setContentsMargins(0, 0, 0, 0);
    if (!snapshot.installed.empty()) {
        QFrame* apps = card(tone, content);
        apps->setObjectName("card");
        bool first = true;
        for (SetupApp app : snapshot.apps()) {
            // A divider goes before each row but the first, so three apps get two dividers and
            // none hangs at an end of the card.
            if (!first)
                apps->layout()->addWidget(Divider::line(apps));
            first = false;
            apps->layout()->addWidget(row(app, apps));
        }
        stack->addWidget(apps);
    }
    if (snapshot.android) {
        auto* line = new QHBoxLayout;
        auto* info = new QLabel(content);
        info->setPixmap(SetupSymbol::pixmap(SetupSymbol::Shape::infoCircle, Fonts::length(font(), 14),
                                            tone.muted, devicePixelRatioF()));
        AccessibleParts::decorative(info);
        line->addWidget(info, 0, Qt::AlignTop);
        auto* note = SetupWidgets::plain(q(t.android), content, true);
        note->setObjectName("android");
        note->setStyleSheet(Colours::textSheet(tone.muted));
        line->addWidget(note, 1);
        stack->addLayout(line);
    }
    if (!snapshot.installed.empty()) {
        auto* note = SetupWidgets::plain(q(t.revocable), content, true);
        note->setObjectName("revocable");
        note->setStyleSheet(Colours::textSheet(tone.muted));
        stack->addWidget(note);
    }
    if (model.issue)
        stack->addWidget(failureLine(content));
    stack->addStretch();
    return content;
}

void AccessSetup::chooserBar(QBoxLayout& root, bool offerRequest) {
    const Texts& t = german ? deutsch : english;
    const SetupSelection& selection = model.selection;
    const AccessSnapshot& snapshot = selection.snapshot;
    auto* bar = new QHBoxLayout;
    bar->setSpacing(16);
    auto* settings = plainButton(q(t.settings), SetupSymbol::Shape::gearshape, tone.accent, page_);
    settings->setObjectName("settings");
    // This scope only chooses the wording of the tooltip; the access itself is not changed. One
    // allowed app is enough for the selected wording.
    const WindowAccess scope = snapshot.allowed.empty() ? WindowAccess::none : WindowAccess::selected;
    settings->setToolTip(q(scope.hint(german, version)));
    connect(settings, &QPushButton::clicked, this, [this] { model.settings(); });
    bar->addWidget(settings);
    bar->addStretch();
    // Both labels do the same: the click closes through the model. It reads Cancel once an app is
    // ticked, since closing then sends no request for it.
    auto* close = new QPushButton(q(selection.selected.empty() ? t.done : t.cancel), page_);
    close->setObjectName("close");
    large(close);
    connect(close, &QPushButton::clicked, this, [this] { model.close(); });
    // Belongs to the page, so it goes with the page and does not pile up over the rebuilds. The
    // context limits it to times when the focus is on the page or inside it.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), page_);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { model.close(); });
    bar->addWidget(close);
    if (offerRequest) {
        QString label = q(t.requestAccess);
        // Two ticked apps give "Request access (2)". With none ticked the label has no number and
        // the button is disabled, so an empty batch cannot be sent from here.
        if (!selection.selected.empty())
            label += " (" + QString::number(selection.selected.size()) + ")";
        auto* request = new QPushButton(label, page_);
        request->setObjectName("request");
        prominent(request, tone.prominent);
        request->setEnabled(!selection.selected.empty());
        connect(request, &QPushButton::clicked, this, [this] { model.request(); });
        bar->addWidget(request);
    }
    root.addLayout(SetupWidgets::flow(bar, contentWidth));
}

QWidget* AccessSetup::row(SetupApp app, QWidget* parent) {
    const Texts& t = german ? deutsch : english;
    const SetupSelection& selection = model.selection;
    const bool allowed = selection.snapshot.allowed.contains(app);
    const QString name = q(app.name());
    // Access wins over an earlier request: an app that is both allowed and requested reads as
    // allowed. One that was requested without being allowed is shown as unconfirmed, and the rest
    // as without access.
    const QString status = q(allowed                             ? t.allowed
                             : selection.requested.contains(app) ? t.unconfirmed
                                                                 : t.noAccess);

    auto* line = new QWidget(parent);
    line->setObjectName("row-" + identity(app));
    line->setMinimumHeight(44);
    auto* stack = new QHBoxLayout(line);
    stack->setSpacing(16);
    stack->setContentsMargins(0, 4, 0, 4);

    // The whole area takes the tap: a flat button carrying the symbol, the name and the state.
    auto* tap = new MouseArea(44, line);
    tap->setObjectName("tap-" + identity(app));
    // The visible labels are separate widgets, so the button has no text of its own and needs the
    // name and state spelled out for screen readers.
    tap->setAccessibleName(name + ", " + status);
    tap->setStyleSheet("QPushButton { border: none; background: transparent; text-align: left; }");
    auto* inside = new QHBoxLayout(tap);
    inside->setSpacing(16);
    inside->setContentsMargins(0, 0, 0, 0);
    auto* symbol = new QLabel(tap);
    symbol->setPixmap(SetupSymbol::pixmap(appSymbol(app), 22, tone.muted, devicePixelRatioF()));
    symbol->setFixedWidth(32);
    symbol->setAlignment(Qt::AlignCenter);
    inside->addWidget(symbol);
    // Wrapped: a long name under a large font takes a second line rather than the state's place. It takes
    // the room up to the state, so that it wraps only where one line does not fit.
    auto* label = SetupWidgets::plain(name, tap, true);
    label->setObjectName("name");
    label->setFont(Fonts::weighted(font(), QFont::Medium));
    inside->addWidget(label, 1);
    auto* state = SetupWidgets::plain(status, tap);
    state->setObjectName("status");
    state->setStyleSheet(Colours::textSheet(allowed ? tone.accent : tone.muted));
    inside->addWidget(state);
    // The labels lie on top of the button and would otherwise be the ones under the pointer;
    // letting mouse events through makes a click anywhere in the area reach the button.
    for (QWidget* part : std::initializer_list<QWidget*>{symbol, label, state})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(tap, &QPushButton::clicked, this, [this, app] {
        // Reads the selection at the click and asks for the opposite, rather than relying on the
        // state the row was built with.
        const bool enabled = !model.selection.selected.contains(app);
        model.edit([&](SetupSelection& s) { s.choose(app, enabled); });
    });
    stack->addWidget(tap, 1);

    // The end of the row has three forms: a mark for an allowed app, a tick box for another app in
    // a targeted snapshot, and nothing when the snapshot is not targeted.
    if (allowed) {
        auto* check = new QLabel(line);
        check->setObjectName("allowedMark");
        check->setPixmap(SetupSymbol::pixmap(SetupSymbol::Shape::checkmarkCircleFill,
                                             Fonts::length(font(), 18), tone.accent, devicePixelRatioF()));
        // The status beside it says it.
        AccessibleParts::decorative(check);
        stack->addWidget(check);
    } else if (selection.snapshot.targeted) {
        auto* tick = new TickBox(line);
        tick->setObjectName("tick-" + identity(app));
        tick->setAccessibleName(name + ", " + status);
        // Set before the connection below is made: setChecked() emits toggled when the state
        // changes, which would edit the model while the page is being built and could start
        // another rebuild inside this one.
        tick->setChecked(selection.selected.contains(app));
        tick->setMinimumSize(28, 44);
        tick->setStyleSheet(
            QString("QCheckBox::indicator { width: 20px; height: 20px; } "
                    "QCheckBox::indicator:checked { background-color: %1; border-radius: 4px; }")
                .arg(Colours::css(tone.accent)));
        connect(tick, &QCheckBox::toggled, this,
                [this, app](bool on) { model.edit([&](SetupSelection& s) { s.choose(app, on); }); });
        stack->addWidget(tick);
    }
    return line;
}

// Builds both the result and the files page. The list is taken once and handed on from here, so
// the title, the rows and the buttons agree on whether anything is left.
void AccessSetup::result(QBoxLayout& root) {
    const std::vector<SetupApp> files = model.selection.files();
    resultHeader(root, files.empty());
    root.addWidget(scroller(resultContent(files), page_), 1);
    root.addWidget(Divider::line(page_));
    resultBar(root, files.empty());
}

// An empty list decides first: the files page, too, shows the check mark and the text for a
// complete check when nothing is left.
void AccessSetup::resultHeader(QBoxLayout& root, bool done) {
    const Texts& t = german ? deutsch : english;
    const bool filesPage = model.selection.page == SetupSelection::Page::files;
    auto* header = new QHBoxLayout;
    auto* symbol = new QLabel(page_);
    symbol->setPixmap(SetupSymbol::pixmap(done        ? SetupSymbol::Shape::checkmarkCircleFill
                                          : filesPage ? SetupSymbol::Shape::folder
                                                      : SetupSymbol::Shape::clock,
                                          Fonts::length(font(), 20), tone.accent, devicePixelRatioF()));
    AccessibleParts::decorative(symbol);
    header->addWidget(symbol);
    auto* title = SetupWidgets::plain(q(done        ? t.checkComplete
                                        : filesPage ? t.appFiles
                                                    : t.accessRequested),
                                      page_);
    title->setObjectName("title");
    QFont big = Fonts::points(font(), 22, QFont::Bold);
    title->setFont(big);
    title->setStyleSheet(Colours::textSheet(tone.accent));
    header->addWidget(title);
    header->addStretch();
    header->addWidget(checkAgain(page_));
    root.addLayout(SetupWidgets::flow(header, contentWidth));
}

QWidget* AccessSetup::resultContent(const std::vector<SetupApp>& files) {
    const Texts& t = german ? deutsch : english;
    const std::size_t n = files.size();
    const bool done = n == 0;
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setSpacing(8);
    stack->setContentsMargins(0, 0, 0, 0);
    if (done) {
        auto* none = SetupWidgets::plain(q(t.noPending), content, true);
        none->setObjectName("noPending");
        stack->addWidget(none);
    } else {
        // One app has its own sentence because singular and plural differ in both languages; zero
        // does not get here.
        const QString count =
            n == 1 ? q(t.onePending) : q(t.manyPendingBefore) + QString::number(n) + q(t.manyPendingAfter);
        auto* line = SetupWidgets::plain(count, content, true);
        line->setObjectName("count");
        line->setFont(Fonts::weighted(font(), QFont::DemiBold));
        stack->addWidget(line);
        QFrame* list = card(tone, content);
        bool first = true;
        for (SetupApp app : files) {
            if (!first)
                list->layout()->addWidget(Divider::line(list));
            first = false;
            list->layout()->addWidget(fileRow(app, list));
        }
        stack->addWidget(list);
        // Shown only under a list of files, since it asks the user to pick a file by hand.
        if (model.registrationFailed) {
            auto* failed = SetupWidgets::plain(q(t.registrationFailed), content, true);
            failed->setObjectName("registrationFailed");
            stack->addWidget(failed);
        }
    }
    if (model.issue)
        stack->addWidget(failureLine(content));
    // The manual steps need files to work on, so they are left out when the list is empty.
    if (!done) {
        auto* manual = SetupWidgets::plain(q(t.selectManually), content);
        manual->setObjectName("selectManually");
        manual->setFont(Fonts::weighted(font(), QFont::DemiBold, 1.08));
        stack->addWidget(manual);
        for (const char* step : {t.stepCopy, t.stepPicker})
            stack->addWidget(SetupWidgets::plain(q(step), content, true));
        auto* last = SetupWidgets::plain(q(t.stepAllow), content, true);
        last->setStyleSheet(Colours::textSheet(tone.muted));
        stack->addWidget(last);
    }
    stack->addStretch();
    return content;
}

// Back returns to the chooser in either state. With nothing left the other button closes through
// the model; otherwise System Settings takes that place, and the bar offers no close.
void AccessSetup::resultBar(QBoxLayout& root, bool done) {
    const Texts& t = german ? deutsch : english;
    auto* bar = new QHBoxLayout;
    auto* back = new QPushButton(q(t.backToApps), page_);
    back->setObjectName("back");
    large(back);
    connect(back, &QPushButton::clicked, this,
            [this] { model.edit([](SetupSelection& s) { s.page = SetupSelection::Page::chooser; }); });
    bar->addWidget(back);
    bar->addStretch();
    if (done) {
        auto* finish = new QPushButton(q(t.done), page_);
        finish->setObjectName("close");
        large(finish);
        connect(finish, &QPushButton::clicked, this, [this] { model.close(); });
        bar->addWidget(finish);
    } else {
        auto* settings = new QPushButton(q(t.settings), page_);
        settings->setObjectName("settings");
        withSymbol(settings, SetupSymbol::Shape::gearshape, Qt::white);
        prominent(settings, tone.prominent);
        connect(settings, &QPushButton::clicked, this, [this] { model.settings(); });
        bar->addWidget(settings);
    }
    root.addLayout(SetupWidgets::flow(bar, contentWidth));
}

QWidget* AccessSetup::fileRow(SetupApp app, QWidget* parent) {
    const Texts& t = german ? deutsch : english;
    const auto& locations = model.selection.snapshot.locations;
    // The iterator points into the model's snapshot and is used only while the row is built. The
    // click handlers keep the app instead, because a refresh can replace the snapshot before the
    // click.
    const auto found = locations.find(app);
    const QString name = q(app.name());

    auto* line = new QWidget(parent);
    line->setObjectName("file-" + identity(app));
    auto* stack = new QHBoxLayout(line);
    stack->setSpacing(8);
    stack->setContentsMargins(0, 8, 0, 8);

    auto* texts = new QWidget(line);
    auto* lines = new QVBoxLayout(texts);
    lines->setSpacing(4);
    lines->setContentsMargins(0, 0, 0, 0);
    const bool located = found != locations.end();
    // The tooltip holds the full path and the label just its last part: /Applications/Example.app
    // shows as Example.app. Without a location both fall back to the app's name.
    texts->setToolTip(PlainText::toolTip(located ? QString::fromStdString(found->second.string()) : name));
    auto* file = SetupWidgets::plain(
        located ? QString::fromStdString(found->second.filename().string()) : name, texts, true);
    file->setObjectName("fileName");
    file->setFont(Fonts::weighted(font(), QFont::DemiBold));
    lines->addWidget(file);
    if (app == SetupApp::webkit) {
        auto* second = SetupWidgets::plain("Playwright WebKit", texts);
        second->setObjectName("secondLine");
        second->setFont(Fonts::weighted(font(), QFont::Normal, 0.92));
        second->setStyleSheet(Colours::textSheet(tone.muted));
        lines->addWidget(second);
    }
    stack->addWidget(texts);
    stack->addStretch();

    // Both buttons below act on a path, so a row without one ends here with a note in their place.
    if (!located) {
        auto* missing = SetupWidgets::plain(q(t.pathUnavailable), line);
        missing->setObjectName("pathUnavailable");
        missing->setStyleSheet(Colours::textSheet(tone.muted));
        stack->addWidget(missing);
        return line;
    }
    auto* reveal = new QPushButton(line);
    reveal->setObjectName("reveal");
    reveal->setFlat(true);
    const int folder = Fonts::length(font(), 16);
    reveal->setIcon(SetupSymbol::icon(SetupSymbol::Shape::folder, folder, tone.accent));
    reveal->setIconSize(QSize(folder, folder));
    reveal->setFixedSize(44, 44);
    reveal->setToolTip(q(t.showInFinder));
    // The button shows only a symbol, so its meaning is carried by the tooltip and the accessible
    // name. The app's name is added because every located row has the same button.
    reveal->setAccessibleName(q(t.showInFinder) + ", " + name);
    reveal->setStyleSheet("QPushButton { border: none; }");
    connect(reveal, &QPushButton::clicked, this, [this, app] { model.reveal(app); });
    stack->addWidget(reveal);

    // The model's copied value is compared with this one app, so copying another row's path moves
    // the Copied label there at the next rebuild.
    const bool copied = model.copied == app;
    auto* copy =
        plainButton(q(copied ? t.copied : t.copyPath),
                    copied ? SetupSymbol::Shape::checkmark : SetupSymbol::Shape::docOnDoc, tone.accent, line);
    copy->setObjectName("copy");
    copy->setAccessibleDescription(name);
    connect(copy, &QPushButton::clicked, this, [this, app] { model.copyPath(app); });
    stack->addWidget(copy);
    return line;
}

} // namespace lumaro
