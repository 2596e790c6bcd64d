// The agents and display setup window's view: the AI display picker and one row per agent CLI.
#include "Setup/BetaSetup.h"

#include "Setup/PickerList.h"
#include "Setup/SetupWidgets.h"
#include "Widgets/AccessibleParts.h"
#include "Widgets/AppIcon.h"
#include "Widgets/Colours.h"
#include "Widgets/Divider.h"
#include "Widgets/Fonts.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <cmath>

namespace lumaro {

namespace {

/// Every text of the view, in one language.
struct Texts {
    const char* beta;
    const char* heading;
    // Serves as the visible label and as the accessible name of both the combo box and its popup
    // list.
    const char* picker;
    const char* chooseDisplay;
    const char* connectAgents;
    const char* checkAgain;
    const char* explanation;
    const char* connect;
    const char* disconnect;
    const char* both;
    const char* appAccess;
    const char* accessNote;
    const char* missing;
    const char* ready;
    const char* connected;
    const char* conflict;
    const char* failed;
    // Stands for an agent with no state yet, and names the progress bar for assistive tools.
    const char* checking;
    // Accessible names for the row buttons, which show only `connect` or `disconnect`. `agentRow`
    // puts the agent's label in place of `%1`, so every language must keep the placeholder.
    const char* connectAgent;
    const char* disconnectAgent;
};

// Filled by position: the strings must follow the order of the fields in `Texts`. All fields have
// the same type, so the compiler does not notice two swapped entries, and an entry left out at the
// end becomes a null pointer.
constexpr Texts english{
    "Public beta · 0.7.0",
    "Where should your AI work?",
    "AI display",
    "Choose a display",
    "Connect agents",
    "Check again",
    "Lumaro registers its local MCP server in the selected user profiles. Start a new agent session "
    "afterwards.",
    "Connect",
    "Disconnect",
    "Set up both automatically",
    "Set up app access",
    "For routing other apps’ windows. Previews work without this permission.",
    "CLI not found. Install it and check again.",
    "Ready to connect",
    "Configured",
    "Existing “lumaro” entry. Please review it in the CLI.",
    "Setup failed. Check the app location and CLI.",
    "Checking …",
    "Connect %1",
    "Disconnect %1",
};

// Same order as `english`. Word order may differ inside a string, which is why the agent is a
// placeholder: `%1 verbinden` puts it first, `Connect %1` last.
constexpr Texts deutsch{
    "Öffentliche Beta · 0.7.0",
    "Wo soll die KI arbeiten?",
    "KI-Display",
    "Bildschirm auswählen",
    "Agenten verbinden",
    "Erneut prüfen",
    "Lumaro trägt seinen lokalen MCP-Server in die gewählten Benutzerprofile ein. Öffne danach eine neue "
    "Agentensitzung.",
    "Verbinden",
    "Trennen",
    "Beide automatisch einrichten",
    "App-Zugriff einrichten",
    "Für die automatische Zuordnung fremder Fenster. Eigene Vorschauen funktionieren ohne Freigabe.",
    "CLI nicht gefunden. Installiere sie und prüfe erneut.",
    "Bereit zur Einrichtung",
    "Eingerichtet",
    "Anderer Eintrag „lumaro“ vorhanden. Bitte in der CLI prüfen.",
    "Einrichtung fehlgeschlagen. Prüfe App-Pfad und CLI.",
    "Wird geprüft …",
    "%1 verbinden",
    "%1 trennen",
};

// The texts hold umlauts, curly quotes and ellipses as UTF-8, so they are decoded explicitly.
QString q(const char* text) {
    return QString::fromUtf8(text);
}

// Passes the length along with the pointer, since a view's characters need not end in a null. The
// result becomes part of a row's object name.
QString agentName(Registration::Agent agent) {
    return QString::fromUtf8(Registration::rawValue(agent).data(),
                             static_cast<qsizetype>(Registration::rawValue(agent).size()));
}

} // namespace

// The holder layout must exist before the first `body`, which adds the page to it. From then on
// each `changed` signal rebuilds the whole page, so nothing may be kept in its widgets. The model
// is held by reference and must outlive the view.
BetaSetup::BetaSetup(SetupModelBeta& model, bool german, QWidget* parent)
    : QWidget(parent), model(model), german(german) {
    AccessibleParts::install();
    auto* holder = new QVBoxLayout(this);
    holder->setContentsMargins(0, 0, 0, 0);
    setMinimumSize(550, 500);
    connect(&model, &SetupModelBeta::changed, this, [this] { body(); });
    body();
}

// No state at all means the check has not delivered one yet, which differs from `missing`, where
// the CLI was not found. The switch has no default, so compilers can warn about a new state that
// is not handled; `failed` leaves the switch and takes the last return.
QString BetaSetup::status(std::optional<Registration::State> state, bool german) {
    const Texts& t = german ? deutsch : english;
    if (!state)
        return q(t.checking);
    switch (*state) {
    case Registration::State::missing:
        return q(t.missing);
    case Registration::State::ready:
        return q(t.ready);
    case Registration::State::connected:
        return q(t.connected);
    case Registration::State::conflict:
        return q(t.conflict);
    case Registration::State::failed:
        break;
    }
    return q(t.failed);
}

// Replaces the page instead of updating it: the old one is retired, a new one is built from the
// model's present values, and the focus keeper is called on both sides of the swap. The header
// stays fixed at the top while everything `setup` adds scrolls below it.
void BetaSetup::body() {
    // Must come before the old page is retired, while its widgets can still tell where the focus
    // was.
    focus.leave(page_);
    if (page_)
        SetupWidgets::retire(page_);
    // Taken anew for every page, so a rebuild picks up the current appearance; the helpers below
    // read it for their style sheets.
    tone = SetupPalette::of(*this);
    page_ = new QWidget(this);
    page_->setObjectName("setupPage");
    // The window's own background in both appearances.
    page_->setAutoFillBackground(true);
    auto* root = new QVBoxLayout(page_);
    root->setSpacing(16);
    root->setContentsMargins(24, 24, 24, 24);

    auto* header = new QHBoxLayout;
    auto* icon = new QLabel(page_);
    icon->setObjectName("appIcon");
    icon->setFixedSize(52, 52);
    // Drawn for the exact size, sharper than any stored size scaled.
    const qreal ratio = devicePixelRatioF();
    // Rounded up to whole pixels: a ratio of 1.5 gives 78, a ratio of 1.1 gives 57.2 and so 58.
    QPixmap picture = QPixmap::fromImage(AppIcon::image(static_cast<int>(std::ceil(52 * ratio))));
    // Tells Qt that the pixels are device pixels. Without it, a picture of 104 pixels at ratio 2
    // would count as 104 units wide and not fit the label of 52.
    picture.setDevicePixelRatio(ratio);
    icon->setPixmap(picture);
    // The window's title already names the app.
    AccessibleParts::decorative(icon);
    header->addWidget(icon);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto* product = SetupWidgets::plain("Lumaro", page_);
    product->setObjectName("product");
    QFont title = Fonts::points(font(), 26, QFont::Bold);
    product->setFont(title);
    titles->addWidget(product);
    const Texts& t = german ? deutsch : english;
    auto* beta = SetupWidgets::plain(q(t.beta), page_);
    beta->setObjectName("beta");
    beta->setStyleSheet(Colours::textSheet(tone.muted));
    titles->addWidget(beta);
    header->addLayout(titles);
    header->addStretch();
    root->addLayout(header);

    auto* content = new QWidget;
    // Installed on `content` before `setup` runs, because the section helpers take the parent of
    // their widgets from `root.parentWidget()`.
    auto* stack = new QVBoxLayout(content);
    stack->setSpacing(16);
    stack->setContentsMargins(4, 4, 4, 4);
    setup(*stack);
    // Takes up the spare height, so the sections stay together at the top of a tall window.
    stack->addStretch();
    auto* area = new QScrollArea(page_);
    // The content follows the width of the viewport, so long texts wrap; this is what lets the
    // horizontal scroll bar stay off.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Hands `content`, created without a parent, to the scroll area, which owns it from here.
    area->setWidget(content);
    // The controls inside are the stops; the area scrolls to the one focused.
    area->setFocusPolicy(Qt::NoFocus);
    root->addWidget(area, 1);
    layout()->addWidget(page_);
    // A child added to a parent that is already visible is not shown at once, so a rebuilt page is
    // shown explicitly before the focus returns to it.
    page_->show();
    focus.enter(page_);
}

// Fixes the order of the sections from top to bottom. `root` must already belong to a widget,
// since the helpers parent their controls to it.
void BetaSetup::setup(QBoxLayout& root) {
    const Texts& t = german ? deutsch : english;
    auto* heading = SetupWidgets::plain(q(t.heading), root.parentWidget(), true);
    heading->setObjectName("heading");
    QFont big = Fonts::points(font(), 22, QFont::Bold);
    heading->setFont(big);
    root.addWidget(heading);
    picker(root);
    root.addWidget(Divider::line(root.parentWidget()));
    agentsHeader(root);
    for (Registration::Agent agent : Registration::allAgents)
        agentRow(root, agent);
    bothButton(root);
    root.addWidget(Divider::line(root.parentWidget()));
    accessSection(root);
}

// Row 0 is the placeholder with an empty id; the displays follow from row 1 in the model's order,
// each carrying its id under `Qt::UserRole`. The handler works with ids, so the order and wording
// of the labels can change freely.
void BetaSetup::picker(QBoxLayout& root) {
    const Texts& t = german ? deutsch : english;
    QWidget* parent = root.parentWidget();
    auto* pickerLine = new QHBoxLayout;
    auto* pickerTitle = SetupWidgets::plain(q(t.picker), parent);
    pickerLine->addWidget(pickerTitle);
    auto* picker = new QComboBox(parent);
    picker->setObjectName("display");
    picker->setAccessibleName(q(t.picker));
    picker->setView(new PickerList(picker));
    picker->view()->setAccessibleName(q(t.picker));
    pickerTitle->setBuddy(picker);
    auto* entries = new QStandardItemModel(picker);
    auto* none = new QStandardItem(q(t.chooseDisplay));
    none->setData(QString(), Qt::UserRole);
    entries->appendRow(none);
    const std::string chosen = model.selected.value_or("");
    // With nothing chosen the placeholder is current. Otherwise -1 marks the choice as not found
    // yet and stays if no display matches.
    int current = chosen.empty() ? 0 : -1;
    for (const TargetChoice& choice : model.displays) {
        auto* entry = new QStandardItem(QString::fromStdString(choice.label + " · " + choice.detail));
        entry->setData(QString::fromStdString(choice.id), Qt::UserRole);
        // An unavailable display stays in the list but cannot be picked. It can still be shown as
        // current if it is the one chosen.
        if (!choice.available)
            entry->setFlags(entry->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
        entries->appendRow(entry);
        // The entry has just been appended, so its row is the count less one: with two displays
        // and the second chosen, the count is 3 and `current` becomes 2. If an id came twice, the
        // first would win.
        if (current < 0 && choice.id == chosen)
            current = entries->rowCount() - 1;
    }
    picker->setModel(entries);
    // A selection naming no listed display shows no entry until the controller updates it.
    picker->setCurrentIndex(current);
    // `activated` reports only the user's picks, so setting the index above does not call
    // `choose`.
    connect(picker, &QComboBox::activated, this, [this, picker](int index) {
        // Read into a copy first: `choose` may change the model and so rebuild the page, after
        // which this picker is retired.
        const QString tag = picker->itemData(index, Qt::UserRole).toString();
        if (!tag.isEmpty())
            model.choose(tag.toStdString());
        // The choice shown is the controller's, also when it refused this one.
        if (model.selected.value_or("") != tag.toStdString())
            body();
    });
    picker->setMinimumHeight(32);
    // As wide as the line leaves it, not as its longest entry: the entries elide under a large font.
    picker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Sets the smallest width to about eight characters plus the icon; the stretch below gives the
    // picker the rest of the line.
    picker->setMinimumContentsLength(8);
    pickerLine->addWidget(picker, 1);
    root.addLayout(pickerLine);
}

void BetaSetup::agentsHeader(QBoxLayout& root) {
    const Texts& t = german ? deutsch : english;
    QWidget* parent = root.parentWidget();
    const bool working = model.working;
    auto* agentsHeader = new QHBoxLayout;
    auto* agentsTitle = SetupWidgets::plain(q(t.connectAgents), parent);
    agentsTitle->setFont(Fonts::weighted(font(), QFont::DemiBold, 1.08));
    agentsHeader->addWidget(agentsTitle);
    agentsHeader->addStretch();
    if (working) {
        auto* progress = new QProgressBar(parent);
        progress->setObjectName("progress");
        // An empty range turns the bar into a busy indicator, as there is no measured progress to
        // show.
        progress->setRange(0, 0);
        progress->setFixedSize(60, 8);
        progress->setTextVisible(false);
        progress->setAccessibleName(q(t.checking));
        agentsHeader->addWidget(progress);
    }
    auto* again = new QPushButton(q(t.checkAgain), parent);
    again->setObjectName("checkAgain");
    again->setEnabled(!working);
    // Passes an empty list, where a row's button passes its one agent and the button for both
    // passes two.
    connect(again, &QPushButton::clicked, this, [this] { model.configure({}, true); });
    agentsHeader->addWidget(again);
    // The narrowest window's content, less the room of a scroll bar.
    constexpr int contentWidth = 550 - 2 * 24 - 2 * 4 - 16;
    root.addLayout(SetupWidgets::flow(agentsHeader, contentWidth));

    auto* explanation = SetupWidgets::plain(q(t.explanation), parent, true);
    explanation->setObjectName("explanation");
    root.addWidget(explanation);
}

void BetaSetup::agentRow(QBoxLayout& root, Registration::Agent agent) {
    const Texts& t = german ? deutsch : english;
    const bool working = model.working;
    const auto found = model.states.find(agent);
    // An agent absent from the map gives an empty optional: its status reads as being checked, and
    // no button appears, since an empty optional equals neither `ready` nor `connected`.
    const std::optional<Registration::State> state =
        found == model.states.end() ? std::nullopt : std::optional(found->second);
    auto* row = new QWidget(root.parentWidget());
    row->setObjectName("agent-" + agentName(agent));
    row->setMinimumHeight(44);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    const std::string_view label = Registration::label(agent);
    auto* name =
        SetupWidgets::plain(QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())), row);
    name->setObjectName("name");
    name->setFont(Fonts::weighted(font(), QFont::Bold));
    texts->addWidget(name);
    auto* text = SetupWidgets::plain(status(state, german), row, true);
    text->setObjectName("status");
    text->setFont(Fonts::weighted(font(), QFont::Normal, 0.92));
    text->setStyleSheet(Colours::textSheet(tone.muted));
    texts->addWidget(text);
    line->addLayout(texts, 1);
    if (state == Registration::State::ready || state == Registration::State::connected) {
        // Decides the label, the object name and the argument for `configure` together, so the
        // button cannot say one thing and do the other.
        const bool connect = state == Registration::State::ready;
        auto* button = new QPushButton(q(connect ? t.connect : t.disconnect), row);
        button->setObjectName(connect ? "connect" : "disconnect");
        // Two rows carry the same label: the agent tells them apart.
        button->setAccessibleName(q(connect ? t.connectAgent : t.disconnectAgent).arg(name->text()));
        button->setEnabled(!working);
        // Qualified because the local `connect` hides the inherited function of that name.
        QObject::connect(button, &QPushButton::clicked, this,
                         [this, agent, connect] { model.configure({agent}, connect); });
        line->addWidget(button);
    }
    root.addWidget(row);
}

void BetaSetup::bothButton(QBoxLayout& root) {
    const Texts& t = german ? deutsch : english;
    const auto& states = model.states;
    // `all_of` is true for an empty map, so the count keeps the button away until both agents have
    // reported. Two ready agents show it; one ready and one connected do not. The 2 and the pair
    // of agents passed below belong together.
    const bool bothReady = states.size() == 2 && std::ranges::all_of(states, [](const auto& entry) {
                               return entry.second == Registration::State::ready;
                           });
    if (!bothReady)
        return;
    auto* both = new QPushButton(q(t.both), root.parentWidget());
    both->setObjectName("both");
    both->setMinimumHeight(44);
    both->setEnabled(!model.working);
    // The sheet sets the background itself, so the disabled look needs its own rule: the same
    // colour with an alpha of 110 out of 255, about 43 per cent.
    both->setStyleSheet(QString("QPushButton { background-color: %1; color: white; border-radius: 6px; "
                                "padding: 0 16px; font-weight: 600; } "
                                "QPushButton:disabled { background-color: %2; }")
                            .arg(Colours::css(tone.prominent))
                            .arg(Colours::css(QColor(tone.prominent.red(), tone.prominent.green(),
                                                     tone.prominent.blue(), 110))));
    connect(both, &QPushButton::clicked, this, [this] {
        model.configure({Registration::Agent::codex, Registration::Agent::claude}, true);
    });
    auto* line = new QHBoxLayout;
    line->addWidget(both);
    line->addStretch();
    root.addLayout(line);
}

// Does not look at `working`, so app access can be opened while agents are being configured.
void BetaSetup::accessSection(QBoxLayout& root) {
    const Texts& t = german ? deutsch : english;
    QWidget* parent = root.parentWidget();
    auto* access = new QPushButton(q(t.appAccess), parent);
    access->setObjectName("access");
    connect(access, &QPushButton::clicked, this, [this] { model.access(); });
    auto* accessLine = new QHBoxLayout;
    accessLine->addWidget(access);
    accessLine->addStretch();
    root.addLayout(accessLine);
    auto* note = SetupWidgets::plain(q(t.accessNote), parent, true);
    note->setObjectName("accessNote");
    note->setFont(Fonts::weighted(font(), QFont::Normal, 0.92));
    note->setStyleSheet(Colours::textSheet(tone.muted));
    root.addWidget(note);
}

} // namespace lumaro
