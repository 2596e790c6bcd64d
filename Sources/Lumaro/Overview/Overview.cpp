// Building and redrawing the overview's widgets from the model.
#include "Overview/Overview.h"

#include "Overview/ChooseButton.h"
#include "Overview/ColumnLayout.h"
#include "Overview/DisplayMap.h"
#include "Overview/OverviewAccessibility.h"
#include "Overview/OverviewCard.h"
#include "Overview/OverviewHeading.h"
#include "Overview/ShownOnce.h"
#include "Overview/TextSearch.h"
#include "Overview/WindowRow.h"
#include "Widgets/AccessibleParts.h"
#include "Widgets/Colours.h"
#include "Widgets/ElidedLabel.h"
#include "Widgets/Fonts.h"
#include "Widgets/LineSymbol.h"
#include "Widgets/PlainText.h"
#include "Widgets/PopupPlace.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace lumaro {

namespace {

// Builds the overview's widgets once and then keeps them in step with the model. Every `changed`
// runs `redraw`, which compares two snapshots, `heads_` for the columns and `synced_` for the
// rows, and does only the work their differences ask for. Typing takes a shorter path through
// `searched` that touches visibility and counts but makes no rows. Both paths share `matched_`, so
// `match` comes before `filterRows`, and that before `drawCounts` and `followPointer`. Long first
// lists are made a slice per event-loop turn, driven by `fill_` and `fillMore`, in lists that stay
// hidden until they are complete.
QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// Sets the three text roles together because labels, buttons and input fields each read a
// different one. It changes a copy of the widget's own palette, so the background roles keep
// telling the appearance.
void colour(QWidget* widget, const QColor& c) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, c);
    palette.setColor(QPalette::ButtonText, c);
    palette.setColor(QPalette::Text, c);
    widget->setPalette(palette);
}

/// A raised-on-hover button of 44 × 44 (more when a large font makes its symbol larger) whose label is a
/// symbol; named for assistive tools.
QToolButton* plainSymbolButton(LineSymbol::Shape shape, int size, const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    // A symbol of 18 gives 30 and so the minimum of 44; one of 40 gives 52, which keeps 6 points
    // clear on each side.
    const int side = std::max(44, size + 12);
    button->setFixedSize(side, side);
    button->setAccessibleName(name);
    button->setToolTip(name);
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* symbol = new LineSymbol(shape, size, button);
    // The symbol lies over the middle of the button. Letting the mouse through makes presses and
    // hovering there count for the button, as they do at its edge.
    symbol->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(symbol, 0, Qt::AlignCenter);
    return button;
}

/// The same button, borderless.
QToolButton* symbolButton(LineSymbol::Shape shape, int size, const QString& name, QWidget* parent) {
    QToolButton* button = plainSymbolButton(shape, size, name, parent);
    button->setStyleSheet("QToolButton { border: none; background: transparent; }");
    return button;
}

/// Where a window listed under display `current` may be moved.
std::vector<DeskScreen> targets(const std::vector<DeskScreen>& screens,
                                const std::optional<std::string>& current) {
    // The answer is asked for from the displays and `current` alone; the window list, the choice
    // and the search go in empty.
    return DesktopLists(screens, {}, std::nullopt, {}).targets(current);
}

} // namespace

// The order matters. `redraw` may start `fill_` and uses the widgets without null checks, so the
// timer and `build` come first. The closing `redraw` draws the state the model already has, for
// which no signal will come.
Overview::Overview(DesktopModel& model, bool german, QWidget* parent)
    : QWidget(parent), model_(model), text_{german} {
    setObjectName("overview");
    OverviewAccessibility::install();
    fill_ = new QTimer(this);
    fill_->setSingleShot(true);
    // With no interval the timer fires when the event loop comes round again, so input and
    // painting get their turn between two slices of rows.
    fill_->setInterval(0);
    connect(fill_, &QTimer::timeout, this, &Overview::fillMore);
    build();
    connect(&model_, &DesktopModel::changed, this, &Overview::redraw);
    redraw();
}

DesktopLists Overview::lists() const {
    return DesktopLists(model_.screens(), model_.windows(), model_.selected(), search());
}

// Empty before `buildHeader` has made the field, which reads the same as no search.
std::string Overview::search() const {
    return field_ ? field_->text().toStdString() : std::string();
}

// An id that `match` has not judged counts as shown, so a window is never hidden for want of an
// answer. Rows, counts, the popup and the map all ask here and therefore agree.
bool Overview::shownBySearch(const std::string& window) const {
    const auto found = matched_.find(window);
    return found == matched_.end() || found->second;
}

// Only the map draws the highlight, so only the map is repainted. The early return matters because
// `followPointer` calls this after every sync and keystroke, mostly with the same window.
void Overview::setHighlighted(std::optional<std::string> id) {
    if (highlighted_ == id)
        return;
    highlighted_ = std::move(id);
    map_->update();
}

// `restyle` comes last because it reaches into the header and the footer, and finds the switch
// note by its object name.
void Overview::build() {
    auto* root = new QVBoxLayout(this);
    root->setSpacing(16);
    root->setContentsMargins(24, 16, 24, 16);
    buildHeader(root);
    buildContent(root);
    buildFooter(root);
    restyle();
}

void Overview::buildHeader(QVBoxLayout* root) {
    auto* header = new QHBoxLayout;
    header->setSpacing(16);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto* title = new OverviewHeading(q(text_.title()), this);
    title->setObjectName("title");
    title->setFont(Fonts::points(font(), 30, QFont::Bold));
    titles->addWidget(title);
    subtitle_ = PlainText::label({}, this);
    subtitle_->setObjectName("subtitle");
    titles->addWidget(subtitle_);
    header->addLayout(titles);
    header->addStretch();

    search_ = new OverviewCard(this);
    search_->setObjectName("search");
    auto* field = new QHBoxLayout(search_);
    field->setContentsMargins(12, 0, 0, 0);
    auto* glass = new LineSymbol(LineSymbol::Shape::magnifier, Fonts::length(font(), 14), search_);
    glass->setObjectName("magnifyingglass");
    field->addWidget(glass);
    field_ = new QLineEdit(search_);
    field_->setObjectName("searchField");
    field_->setFrame(false);
    field_->setPlaceholderText(q(text_.searchPlaceholder()));
    field_->setAccessibleName(q(text_.searchPlaceholder()));
    field_->setStyleSheet("QLineEdit { background: transparent; }");
    field->addWidget(field_);
    // Set only now because the width depends on the symbol's size and on the field's font and
    // placeholder, which must both exist.
    search_->setFixedSize(searchWidth(glass->sizeHint().width() + field->spacing()), 44);
    clear_ =
        symbolButton(LineSymbol::Shape::clear, Fonts::length(font(), 14), q(text_.clearSearch()), search_);
    clear_->setObjectName("clearSearch");
    // `symbolButton` gave it a tool tip; this takes the tip away and leaves the accessible name.
    clear_->setToolTip({});
    clear_->hide();
    // Clearing the text emits `textChanged`, which runs `searched`; the handler needs no further
    // call.
    connect(clear_, &QToolButton::clicked, this, [this] { field_->clear(); });
    field->addWidget(clear_);
    connect(field_, &QLineEdit::textChanged, this, [this] { searched(); });
    header->addWidget(search_);

    refresh_ = symbolButton(LineSymbol::Shape::reload, Fonts::length(font(), 18), q(text_.refresh()), this);
    refresh_->setObjectName("refresh");
    connect(refresh_, &QToolButton::clicked, this, [this] { model_.refresh(); });
    header->addWidget(refresh_);
    auto* key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
    key->setContext(Qt::WindowShortcut);
    connect(key, &QShortcut::activated, this, [this] {
        // The shortcut follows the button's state, so that the keys ask for nothing while `redraw`
        // holds the button disabled.
        if (refresh_->isEnabled())
            model_.refresh();
    });
    root->addLayout(header);
}

int Overview::searchWidth(int beforeField) const {
    // The designed width, or wider when a large font needs more for the placeholder: the field never cuts
    // the words that say what it searches. The line edit keeps two points clear on each side of its text;
    // the placeholder keeps the padding to the right edge, where the clear button shows once there is text.
    const int placeholder = field_->fontMetrics().horizontalAdvance(field_->placeholderText()) + 2 * 2;
    // Worked through with 20 before the field: a placeholder of 184 makes 12 + 20 + 184 + 12 =
    // 228, so the designed 245 stands; one of 244 makes 288, and the field grows to that.
    return std::max(245, 12 + beforeField + placeholder + 12);
}

void Overview::buildContent(QVBoxLayout* root) {
    // The unavailable state, or the map above the columns.
    unavailable_ = new QWidget(this);
    unavailable_->setObjectName("noDisplay");
    auto* empty = new QVBoxLayout(unavailable_);
    empty->addStretch();
    auto* warning = new LineSymbol(LineSymbol::Shape::displayWarning, 40, unavailable_);
    warning->setObjectName("display.trianglebadge.exclamationmark");
    empty->addWidget(warning, 0, Qt::AlignHCenter);
    auto* none = PlainText::label(q(text_.noDisplay()), unavailable_);
    none->setFont(Fonts::weighted(font(), QFont::Bold, 1.4));
    empty->addWidget(none, 0, Qt::AlignHCenter);
    empty->addStretch();
    root->addWidget(unavailable_, 1);

    map_ = new DisplayMap(*this, this);
    map_->setObjectName("map");
    // A picture of what the columns say in words: no node of its own.
    AccessibleParts::decorative(map_);
    map_->setFixedHeight(210);
    root->addWidget(map_);

    columnsArea_ = new QScrollArea(this);
    columnsArea_->setObjectName("columns");
    // Its buttons are the stops, not the area.
    columnsArea_->setFocusPolicy(Qt::NoFocus);
    columnsArea_->setFrameShape(QFrame::NoFrame);
    // `layoutColumns` sets the size of the row of columns itself. It may be wider than the
    // viewport, which is what the horizontal bar is for; the height is fitted to the viewport, and
    // each column scrolls its own rows.
    columnsArea_->setWidgetResizable(false);
    columnsArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    columnsArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    columnsArea_->setMinimumHeight(235);
    columnsArea_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    columnsArea_->viewport()->setAutoFillBackground(false);
    // The viewport changes size with the window and also when the horizontal bar comes or goes.
    // Only the viewport hears of both, so `eventFilter` listens there.
    columnsArea_->viewport()->installEventFilter(this);
    root->addWidget(columnsArea_, 1);
}

void Overview::buildFooter(QVBoxLayout* root) {
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(12);
    // This check and the display symbol after it share one place: `redraw` shows exactly one of
    // them, depending on whether the choice is valid.
    statusCheck_ = new LineSymbol(LineSymbol::Shape::check, Fonts::length(font(), 14), this);
    statusCheck_->setObjectName("checkmark.circle.fill");
    statusRow->addWidget(statusCheck_);
    statusSymbol_ = new LineSymbol(LineSymbol::Shape::display, Fonts::length(font(), 14), this);
    statusSymbol_->setObjectName("display");
    statusRow->addWidget(statusSymbol_);
    status_ = PlainText::label({}, this);
    status_->setObjectName("status");
    status_->setFont(Fonts::weighted(font(), QFont::DemiBold));
    statusRow->addWidget(status_);
    auto* note = PlainText::label(q(text_.switchNote()), this);
    note->setObjectName("switchNote");
    statusRow->addWidget(note);
    statusRow->addStretch();
    other_ = new QPushButton(this);
    other_->setObjectName("otherEntries");
    other_->setFlat(true);
    other_->setMinimumHeight(44);
    // Asks whether the popup is showing at the moment of the click, so one button both opens and
    // closes it.
    connect(other_, &QPushButton::clicked, this, [this] { setShowExtra(!showExtra()); });
    statusRow->addWidget(other_);
    root->addLayout(statusRow);

    accessLine_ = new OverviewCard(this);
    accessLine_->setObjectName("accessLine");
    accessLine_->setMinimumHeight(48);
    auto* line = new QHBoxLayout(accessLine_);
    line->setContentsMargins(12, 0, 12, 0);
    auto* info = new LineSymbol(LineSymbol::Shape::info, Fonts::length(font(), 14), accessLine_);
    info->setObjectName("info.circle");
    line->addWidget(info);
    access_ = PlainText::label({}, accessLine_);
    access_->setObjectName("access");
    line->addWidget(access_);
    line->addStretch();
    grant_ = new QPushButton(q(text_.setUpAccess()), accessLine_);
    grant_->setObjectName("grant");
    grant_->setFlat(true);
    grant_->setMinimumHeight(44);
    grant_->setFont(Fonts::weighted(font(), QFont::DemiBold));
    connect(grant_, &QPushButton::clicked, this, [this] { model_.permission(); });
    line->addWidget(grant_);
    root->addWidget(accessLine_);
}

// Recolours the parts that live as long as the overview. Column heads get their colours in
// `drawHead` and rows in `row`, so a new appearance also needs the columns rebuilt, which
// `changeEvent` sees to.
void Overview::restyle() {
    const OverviewColours tone = OverviewColours::of(*this);
    colour(subtitle_, tone.muted);
    search_->setLook(tone.panel, Colours::faded(tone.muted, 0.45), 1, 12);
    // The search goes through all levels, so the symbol inside the clear button is coloured along
    // with the magnifier.
    for (QWidget* w : search_->findChildren<LineSymbol*>())
        colour(w, tone.muted);
    colour(refresh_, palette().color(QPalette::WindowText));
    colour(status_, tone.ai);
    colour(statusCheck_, tone.ai);
    colour(statusSymbol_, tone.ai);
    colour(findChild<QLabel*>("switchNote"), tone.muted);
    other_->setStyleSheet(QString("QPushButton { border: none; color: %1; }").arg(Colours::css(tone.ai)));
    accessLine_->setLook(tone.panel, Qt::transparent, 0, 12);
    // This reaches every widget in the line, the grant button included. The style sheet set on
    // that button afterwards gives it the accent colour back, so the two steps must keep this
    // order.
    for (QWidget* w : accessLine_->findChildren<QWidget*>())
        colour(w, tone.muted);
    grant_->setStyleSheet(
        QString("QPushButton { border: none; padding: 0 10px; color: %1; }").arg(Colours::css(tone.ai)));
}

void Overview::paintEvent(QPaintEvent*) {
    // Painted rather than set in the palette, so the palette keeps telling the appearance.
    QPainter painter(this);
    painter.fillRect(rect(), OverviewColours::of(*this).page);
}

void Overview::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The footer's `accessLine_` is null until nearly everything is built, so an earlier palette
    // change finds nothing to restyle. `restyling_` stops a palette change that the restyling
    // itself causes from starting it again.
    if (event->type() == QEvent::PaletteChange && accessLine_ && !restyling_) {
        restyling_ = true;
        restyle();
        // Every part takes the new colours: the columns are built afresh.
        heads_.reset();
        redraw();
        restyling_ = false;
    }
}

// Compares before it draws, because the model also publishes when a value is set to what it was.
// Changed displays rebuild the columns, a changed choice or busy state redraws their heads, and
// changed windows, scope or icon owners sync the rows. The heads come first: `rebuildColumns`
// leaves the new columns empty for the row sync that follows.
void Overview::redraw() {
    const auto& screens = model_.screens();
    // Disabling the button that holds the keyboard focus would push the focus on to the next control at
    // every poll, even out of an open popup; a press during a scan does nothing anyway.
    refresh_->setEnabled(!model_.loading() || refresh_->window()->focusWidget() == refresh_);
    unavailable_->setVisible(screens.empty());
    map_->setVisible(!screens.empty());
    columnsArea_->setVisible(!screens.empty());

    const auto valid = DesktopLists(screens, {}, model_.selected(), {}).valid();
    Heads heads{screens, valid ? std::optional(valid->id) : std::nullopt, model_.busy()};
    if (!heads_ || heads_->screens != screens) {
        // `drawn_` is part of the key under which the map keeps its pictures. Every change the map
        // could show must raise it, or the map would go on showing an old picture.
        ++drawn_;
        heads_ = std::move(heads);
        rebuildColumns();
    } else if (*heads_ != heads) {
        ++drawn_;
        // Stored before the loop because `drawHead` reads the valid display from `heads_`. The
        // rows are untouched here, so they keep their focus and scroll position.
        heads_ = std::move(heads);
        for (OverviewColumn& c : columnList_)
            drawHead(c);
        map_->update(); // the map marks the AI display too
    }

    // A scan that found the desktop unchanged changes no row.
    std::vector<std::int32_t> iconed;
    // The map of icons is ordered by process id, so the same applications always give the same
    // list and compare equal.
    for (const auto& [pid, picture] : model_.icons)
        iconed.push_back(pid);
    Synced synced{model_.windows(), model_.scope(), std::move(iconed)};
    // After `rebuildColumns` there is no `synced_`, so new columns are filled even when the
    // windows are the same as before.
    const bool changed = !synced_ || *synced_ != synced;
    if (changed) {
        ++drawn_;
        synced_ = std::move(synced);
        // Each step needs the one before: `syncRows` decides which rows exist, `filterRows` shows
        // them by what `match` found and ends the fills that are complete, and `layOutFills`
        // starts the timer for the rest.
        match();
        syncRows();
        filterRows();
        layOutFills();
    }

    // The footer is set on every call, outside both comparisons: the model's message, for one, is
    // in neither snapshot.
    status_->setText(q(text_.status(valid, model_.selected())));
    statusCheck_->setVisible(valid.has_value());
    statusSymbol_->setVisible(!valid.has_value());
    status_->setAccessibleName(status_->text());
    access_->setText(q(text_.access(model_.message(), model_.scope())));
    if (changed) {
        drawCounts();
        followPointer();
    }
}

// Typing changes neither windows nor displays, so no row is made, updated or deleted here. Windows
// still waiting for a row are judged as well, through their ids.
void Overview::searched() {
    clear_->setVisible(!field_->text().isEmpty());
    match();
    filterRows();
    drawCounts();
    followPointer();
}

void Overview::match() {
    // The texts as the rows show them: a title's line breaks are spaces there, so they are here.
    const std::string text = search();
    const TextSearch needle(text);
    // Filled afresh each time, so a closed window's id leaves the map. `followPointer` relies on
    // that to drop the highlight of a window that is gone.
    matched_.clear();
    matched_.reserve(model_.windows().size());
    for (const DeskWindow& w : model_.windows())
        matched_[w.id] =
            text.empty() || needle.foundIn(w.app) || needle.foundIn(OverviewText::oneLine(w.title));
}

// Must follow `filterRows`, which sets the `matches` flags read here. Rows still to be made are
// counted by id: with 25 of 40 windows made and all matching, the subtitle says 40 from the first
// turn.
void Overview::drawCounts() {
    std::size_t shown = 0;
    for (const OverviewColumn& c : columnList_) {
        for (const WindowRow* r : c.rows)
            shown += r->matches ? 1 : 0;
        for (const std::string& id : c.unmade)
            shown += shownBySearch(id) ? 1 : 0;
    }
    subtitle_->setText(q(text_.subtitle(model_.screens().size(), shown)));
    const auto matching = std::count_if(extras_.begin(), extras_.end(),
                                        [this](const std::string& id) { return shownBySearch(id); });
    // The button goes by the entries there are, not by those that match: with three entries and no
    // match it stays and counts zero.
    other_->setVisible(!extras_.empty());
    other_->setText(q(text_.otherEntries(static_cast<std::size_t>(matching))));
    // The last entry going away also closes an open popup; otherwise an open popup is filled
    // again, so it follows both scans and typing.
    if (extras_.empty())
        setShowExtra(false);
    else if (showExtra())
        fillExtras();
    map_->update();
}

void Overview::followPointer() {
    // Rows came, went or moved under a pointer that stood still: no event tells the rows so.
    std::optional<std::string> under;
    if (isVisible()) {
        // The rows' places as they are now, not as the next layout pass would leave them.
        for (OverviewColumn& c : columnList_)
            c.lines->activate();
        // Climbs from the widget under the pointer, often a label or a symbol, to the row that
        // holds it.
        for (QWidget* at = QApplication::widgetAt(QCursor::pos()); at; at = at->parentWidget())
            if (auto* row = qobject_cast<WindowRow*>(at)) {
                // The popup needs its own test: it is a window of its own, and `isAncestorOf` does
                // not look across windows.
                if (row->isVisible() && (isAncestorOf(row) || (popup_ && popup_->isAncestorOf(row))))
                    under = row->window();
                // The nearest row settles it, whether or not it counted.
                break;
            }
    } else if (highlighted_ && !matched_.contains(*highlighted_)) {
        under.reset();
    } else {
        // While the overview is not on screen the pointer says nothing about it, so the highlight
        // stays as long as its window is still in the list.
        under = highlighted_;
    }
    setHighlighted(under);
}

// Replaces all columns at once. The old column entries are dropped first, since `setWidget`
// deletes the widgets they point to.
void Overview::rebuildColumns() {
    const auto& screens = model_.screens();
    auto* container = new QWidget;
    container->setObjectName("columnRow");
    auto* line = new QHBoxLayout(container);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(static_cast<int>(ColumnLayout::spacing));
    line->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    columnList_.clear();
    for (std::size_t i = 0; i < screens.size(); ++i) {
        columnList_.push_back(column(screens[i], static_cast<int>(i + 1), container));
        line->addWidget(columnList_.back().frame, 0, Qt::AlignTop);
    }
    // Read before the old row goes and put back only after `layoutColumns`: the bar's range
    // follows the container's width, and a value set before that would be cut to the old range.
    const int scroll = columnsArea_->horizontalScrollBar()->value();
    // Deletes the previous row; the columns go in empty, their rows are made in place.
    columnsArea_->setWidget(container);
    container->setAutoFillBackground(false); // the page's colour, not the toolkit's, between the columns
    columns_ = container;
    // The new columns hold no rows yet. Forgetting the snapshot makes the rest of `redraw` fill
    // them.
    synced_.reset();
    layoutColumns();
    columnsArea_->horizontalScrollBar()->setValue(scroll);
}

void Overview::layoutColumns() {
    if (!columns_)
        return;
    const QSize area = columnsArea_->viewport()->size();
    const int n = static_cast<int>(columnList_.size());
    const int width = static_cast<int>(ColumnLayout::width(area.width(), columnList_.size()));
    // The horizontal bar takes height when it shows; the columns keep 8 points below them.
    const int height = std::max(area.height() - 8, 1);
    for (const OverviewColumn& c : columnList_)
        c.frame->setFixedSize(width, height);
    // Three columns of 300 take 900 and two gaps. Without columns the sum would be minus one gap,
    // so the lower bound of 1 keeps the size valid.
    columns_->setFixedSize(std::max(n * width + (n - 1) * static_cast<int>(ColumnLayout::spacing), 1),
                           height);
}

// Only watches: the event goes on to the base class, and the scroll area still handles its resize.
bool Overview::eventFilter(QObject* watched, QEvent* event) {
    if (columnsArea_ && watched == columnsArea_->viewport() && event->type() == QEvent::Resize)
        layoutColumns();
    return QWidget::eventFilter(watched, event);
}

OverviewColumn Overview::column(const DeskScreen& s, int number, QWidget* parent) {
    OverviewColumn c;
    c.screen = s;
    c.number = number;
    c.frame = new OverviewCard(parent);
    c.frame->setObjectName(q("column-" + s.id));
    c.frame->setAccessibleName(q(OverviewText::oneLine(s.label)));
    auto* stack = new QVBoxLayout(c.frame);
    stack->setSpacing(8);
    stack->setContentsMargins(12, 12, 12, 12);
    // `drawHead` comes after both builders because it colours parts of each, such as the detail
    // line and the empty notice.
    columnHead(c, stack);
    columnList(c, stack);
    drawHead(c);
    return c;
}

void Overview::columnHead(OverviewColumn& c, QVBoxLayout* stack) {
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->setContentsMargins(6, 4, 6, 0);
    c.kind = new LineSymbol(c.screen.builtin ? LineSymbol::Shape::laptop : LineSymbol::Shape::display, 20,
                            c.frame);
    c.kind->setObjectName(c.screen.builtin ? "laptopcomputer" : "display");
    header->addWidget(c.kind);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    c.name = new ElidedLabel(q(text_.columnName(c.screen, c.number)), c.frame);
    c.name->setObjectName("columnName");
    c.name->setAccessibleName(c.name->text());
    c.name->setFont(Fonts::weighted(font(), QFont::DemiBold));
    names->addWidget(c.name);
    c.detail = PlainText::label({}, c.frame);
    c.detail->setObjectName("columnDetail");
    c.detail->setWordWrap(true);
    c.detail->setFont(Fonts::weighted(font(), QFont::Normal, 0.85));
    names->addWidget(c.detail);
    header->addLayout(names, 1);
    stack->addLayout(header);

    c.choose = new ChooseButton(c.frame);
    c.choose->setObjectName("choose");
    c.choose->setMinimumHeight(44);
    c.choose->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    c.choose->setAccessibleName(q(text_.chooseName(c.screen)));
    c.choose->setFont(Fonts::weighted(font(), QFont::DemiBold));
    // The click handler keeps its own copy of the id: `c` is still being filled here and is handed
    // on into `columnList_`, so a reference to it would not last.
    const std::string id = c.screen.id;
    // The choice shown is the model's: a click asks for it, the model's change draws it.
    connect(c.choose, &QPushButton::clicked, this, [this, id] { model_.choose(id); });
    stack->addWidget(c.choose);
}

void Overview::columnList(OverviewColumn& c, QVBoxLayout* stack) {
    c.empty = PlainText::label({}, c.frame);
    c.empty->setObjectName("empty");
    c.empty->hide();
    // The notice and the list below have the same stretch and take the same place; `filterRows`
    // shows one of them at a time.
    stack->addWidget(c.empty, 1, Qt::AlignCenter);
    c.scroll = new QScrollArea(c.frame);
    c.scroll->setObjectName("rows");
    c.scroll->setFocusPolicy(Qt::NoFocus);
    c.scroll->setFrameShape(QFrame::NoFrame);
    // The list takes the viewport's width and cannot scroll sideways, so a long title is elided in
    // its row instead of widening the column.
    c.scroll->setWidgetResizable(true);
    c.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rows lie on the column's card, not on a field of their own.
    c.scroll->viewport()->setAutoFillBackground(false);
    c.list = new QWidget;
    c.list->setObjectName("rowList");
    c.lines = new QVBoxLayout(c.list);
    c.lines->setContentsMargins(0, 0, 0, 0);
    c.lines->setSpacing(0);
    // The stretch stays the last item and holds a short list at the top. `placeRows` inserts in
    // front of it.
    c.lines->addStretch();
    c.scroll->setWidget(c.list);
    c.list->setAutoFillBackground(false);
    stack->addWidget(c.scroll, 1);
}

void Overview::drawHead(OverviewColumn& c) {
    const OverviewColours tone = OverviewColours::of(*this);
    // Without a valid display the optional is empty and equals no id, so no column is marked.
    const bool ai = heads_ && heads_->valid == c.screen.id;
    c.frame->setLook(tone.panel, ai ? tone.ai : Colours::faded(tone.muted, 0.2), ai ? 2 : 1, 16);
    colour(c.kind, ai ? tone.ai : tone.muted);
    colour(c.detail, tone.muted);
    colour(c.empty, tone.muted);
    // Two separate reasons lock the choice: the display itself is not available, or the model is
    // busy, which locks every column.
    c.choose->setEnabled(c.screen.available && !model_.busy());
    c.choose->setChosen(ai);
    // On the chosen column the text lies on the full accent colour, so it is black in the dark
    // appearance and white in the light one. Elsewhere it is the accent colour on a faint tint of
    // itself.
    const QColor ink = ai ? (tone.dark ? QColor(Qt::black) : QColor(Qt::white)) : tone.ai;
    const QColor fill = ai ? tone.ai : Colours::faded(tone.ai, 0.09);
    // Text and symbol are the button's own, so assistive tools meet one button and nothing inside it.
    c.choose->setLabel(q(text_.choose(c.screen, ai)));
    // As large as the label's text beside it.
    const int mark = Fonts::length(font(), 14);
    c.choose->setSymbol(
        LineSymbol::icon(ai ? LineSymbol::Shape::check : LineSymbol::Shape::circle, mark, ink),
        QSize(mark, mark), 6);
    // The side padding of 14 is the same number that `ChooseButton` hands to its base class for
    // breaking the label; the two must change together.
    c.choose->setStyleSheet(
        QString(
            "QPushButton { background: %1; color: %2; border: none; border-radius: 12px; padding: 0 14px; }"
            "QPushButton:disabled { color: %3; }")
            .arg(Colours::css(fill), Colours::css(ink), Colours::css(Colours::faded(ink, 0.45))));
}

void Overview::syncRows() {
    // A move button holding the focus hands it to the button of the window's new row.
    std::optional<std::string> focused;
    // Asked before the sync, because the sync may take away the row that holds the focus.
    for (const OverviewColumn& c : columnList_)
        for (const WindowRow* r : c.rows)
            if (r->move && r->move->hasFocus())
                focused = r->window();
    // One budget for all columns together, so the work of a turn does not grow with the number of
    // displays.
    std::size_t budget = rowsPerTurn;
    syncColumns(true, budget);
    if (!focused)
        return;
    for (const OverviewColumn& c : columnList_)
        for (WindowRow* r : c.rows)
            if (r->window() == *focused && r->move && !r->move->hasFocus()) {
                // A row that was kept still has the focus and is passed over by the test above.
                // This serves a window that changed display, whose row in the new column is a
                // different widget.
                r->move->setFocus(Qt::OtherFocusReason);
                return;
            }
}

// With `update` the kept rows are compared with their windows as well; a fill turn passes false
// and visits only columns that still lack rows. The sorted lists hold pointers into the model's
// windows, so they are good only within this call.
void Overview::syncColumns(bool update, std::size_t& budget) {
    // Each confirmed window into its display's column, in the model's order; the rest are other entries.
    std::unordered_map<std::string, std::vector<const DeskWindow*>> on;
    extras_.clear();
    for (const DeskWindow& w : model_.windows()) {
        // An uncertain window is never asked for its display. It joins the windows that lie on
        // none, and both end up in `extras_`.
        const auto display = w.state == DeskWindow::State::uncertain
                                 ? std::nullopt
                                 : DesktopLists::displayOf(w, model_.screens());
        if (display)
            on[*display].push_back(&w);
        else
            extras_.push_back(w.id);
    }
    for (OverviewColumn& c : columnList_)
        if (update || !c.unmade.empty())
            syncRows(c, on[c.screen.id], update, budget);
}

// Goes through the windows in order and takes each one's row from the old ones by id, makes it, or
// notes the id as unmade. With a budget of 3 and five windows in a first fill, the first turn
// makes three rows and notes two; the next turn finds the three and makes the other two. A column
// already filled ignores the budget and makes a new window's row at once.
void Overview::syncRows(OverviewColumn& c, const std::vector<const DeskWindow*>& windows, bool update,
                        std::size_t& budget) {
    std::unordered_map<std::string, WindowRow*> old;
    for (WindowRow* r : c.rows)
        old.emplace(r->window(), r);
    // A first fill is made in the hidden list, a slice a turn, and laid out once, before the list shows.
    if (!c.filling && c.rows.empty() && windows.size() > 1) {
        c.list->hide();
        c.filling = true;
    }
    std::vector<WindowRow*> rows;
    std::vector<bool> made;
    rows.reserve(windows.size());
    made.reserve(windows.size());
    // Noted afresh on every pass, so a window that closed during a fill does not linger among the
    // unmade.
    c.unmade.clear();
    for (const DeskWindow* w : windows) {
        const auto found = old.find(w->id);
        if (found != old.end()) {
            if (update)
                updateRow(*found->second, *w);
            rows.push_back(found->second);
            made.push_back(false);
            // What remains in `old` after the loop are the rows of windows that left this column.
            old.erase(found);
        } else if (!c.filling || budget > 0) {
            WindowRow* line = row(*w, c.screen.id, c.list);
            if (c.filling) {
                --budget;
                // Polished here rather than all at once when the list shows.
                line->ensurePolished();
            }
            rows.push_back(line);
            made.push_back(true);
        } else {
            c.unmade.push_back(w->id);
        }
    }
    for (const auto& [id, gone] : old) {
        // Out of the layout and out of sight at once, but deleted only when control is back in the
        // event loop: a row whose own button or menu led here must outlive that call.
        c.lines->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    // The same rows in the same order leave the layout alone, which is the usual case when only a
    // title changed.
    if (rows != c.rows)
        placeRows(c, std::move(rows), made);
}

// Expects `syncRows` to have taken vanished rows out of the layout already. If A, B, C become A,
// N, B, the kept rows are A, B both before and after, and only N is inserted, at 1. If A, B become
// B, A, the orders differ and the layout is filled anew.
void Overview::placeRows(OverviewColumn& c, std::vector<WindowRow*> rows, const std::vector<bool>& made) {
    // The kept rows in the list's order: new rows go in at their places, none of the others is touched.
    std::vector<WindowRow*> kept;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!made[i])
            kept.push_back(rows[i]);
    const std::unordered_set<WindowRow*> keeps(kept.begin(), kept.end());
    std::vector<WindowRow*> before;
    for (WindowRow* r : c.rows)
        if (keeps.contains(r))
            before.push_back(r);
    if (before == kept) {
        // Going upwards makes `i` the right place: everything before it already stands where it
        // belongs.
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (made[i])
                c.lines->insertWidget(static_cast<int>(i), rows[i]);
    } else {
        // The same widgets in the new order; none changes its parent.
        while (QLayoutItem* item = c.lines->takeAt(0))
            delete item;
        for (WindowRow* r : rows)
            c.lines->addWidget(r);
        // The loop above took the closing stretch out along with the rows, so it is added again.
        c.lines->addStretch();
    }
    c.rows = std::move(rows);
}

// One turn of a fill, called by the timer. While rows are missing, `layOutFills` has already
// started the next turn, and this returns early; the counts include unmade rows, so only the last
// turn has to draw them and look under the pointer again.
void Overview::fillMore() {
    std::size_t budget = rowsPerTurn;
    syncColumns(false, budget);
    filterRows();
    if (layOutFills())
        return;
    drawCounts();
    followPointer();
}

// Returns whether another turn is needed, and starts the single-shot timer if so. `filterRows`
// must have run before it: that ends the complete fills, so this meets only columns still waiting.
bool Overview::layOutFills() {
    // Laid out while hidden, a slice at a time, at the width the list will have: each row placed in a shown
    // list makes Qt walk all its siblings, and a scroll bar that came once the list showed would narrow every
    // row.
    bool more = false;
    for (OverviewColumn& c : columnList_) {
        if (!c.filling)
            continue;
        layOutHidden(c);
        more = more || !c.unmade.empty();
    }
    if (more)
        fill_->start();
    return more;
}

void Overview::layOutHidden(OverviewColumn& c) {
    c.lines->activate();
    // Sent directly rather than posted: the scroll area then fits the list's size and its own bar
    // now, while the list is hidden, not in some later turn.
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(c.scroll, &request);
}

void Overview::endFill(OverviewColumn& c) {
    layOutHidden(c);
    // A thousand rows each asking for their own repaint make the next paint compare each with all its
    // siblings: one repaint of the list paints them all.
    ShownOnce::within(c.list, [&] { c.list->show(); });
    // From here on new windows in this column get their rows at once, without a budget.
    c.filling = false;
}

// Asks for windows without a row, not for the columns' `filling` flags.
bool Overview::filling() const {
    return std::any_of(columnList_.begin(), columnList_.end(),
                       [](const OverviewColumn& c) { return !c.unmade.empty(); });
}

void Overview::filterRows() {
    const QColor divider = Colours::faded(OverviewColours::of(*this).muted, 0.25);
    const bool searching = !search().empty();
    for (OverviewColumn& c : columnList_) {
        // Each row shown in a shown list lays the whole list out at once: many shown together are shown
        // with the list's layout switched off, then laid out once. Rows hidden are laid out once, later.
        const auto shows = std::count_if(c.rows.begin(), c.rows.end(), [this](const WindowRow* r) {
            return r->isHidden() && shownBySearch(r->window());
        });
        std::size_t shown = 0;
        auto apply = [&] {
            for (WindowRow* r : c.rows) {
                r->matches = shownBySearch(r->window());
                // The two are equal exactly when the row is in the wrong state: hidden though it
                // matches, or shown though it does not. `isHidden` tells the row's own state;
                // `isVisible` would be false for every row of a list that is itself hidden.
                if (r->isHidden() == r->matches)
                    r->setVisible(r->matches);
                // Counts shown rows only, so the first one has no line above it: if the first of
                // three does not match, the second goes without and the third gets one.
                if (r->matches)
                    r->setDivider(shown++ > 0, divider);
            }
        };
        if (shows > 8 && c.list->isVisible()) {
            c.lines->setEnabled(false);
            ShownOnce::within(c.list, apply);
            // Switched on before `activate`, which does nothing for a layout that is off.
            c.lines->setEnabled(true);
            c.lines->activate();
        } else {
            apply();
        }
        // Counted as they will be once made, so the counts do not climb during a fill.
        shown += static_cast<std::size_t>(std::count_if(
            c.unmade.begin(), c.unmade.end(), [this](const std::string& id) { return shownBySearch(id); }));
        c.detail->setText(q(text_.columnDetail(c.screen, shown)));
        c.empty->setText(q(text_.empty(searching)));
        // A column whose rows are still being made is not empty, since `shown` includes them, so
        // the notice does not flash up during a fill.
        c.empty->setVisible(shown == 0);
        c.scroll->setVisible(shown > 0);
        // Ended only here, after every row has its visibility and divider, so the list first
        // appears in its final form.
        if (c.filling && c.unmade.empty())
            endFill(c);
    }
}

// Makes a row for a column, or with no `current` for the popup of other entries. The row is
// returned unplaced; the caller puts it into a layout.
WindowRow* Overview::row(const DeskWindow& w, const std::optional<std::string>& current, QWidget* parent) {
    const OverviewColours tone = OverviewColours::of(*this);
    auto* line = new WindowRow(w, current, parent);
    line->setObjectName(q("row-" + w.id));
    line->setMinimumHeight(52);
    line->setAccessibleName(q(text_.rowName(w) + ", " + text_.rowDetails(w)));
    line->entered = [this](const std::string& id) { setHighlighted(id); };
    line->left = [this](const std::string& id) {
        // Entering the next row first is not undone.
        if (highlighted_ == id)
            setHighlighted(std::nullopt);
    };
    auto* layout = new QHBoxLayout(line);
    layout->setSpacing(9);
    layout->setContentsMargins(5, 0, 5, 0);
    // Remembers which form the picture took, an application icon or the window symbol, so that
    // `updateRow` can tell when it must be swapped.
    line->iconed = hasIcon(w);
    line->icon = icon(w, rowIcon, line);
    layout->addWidget(line->icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    line->name = new ElidedLabel(q(text_.rowName(w)), line);
    line->name->setObjectName("name");
    line->name->setElideMode(Qt::ElideMiddle);
    line->name->setToolTip(PlainText::toolTip(line->name->text()));
    line->name->setAccessibleName(line->name->text());
    line->name->setFont(Fonts::weighted(font(), QFont::Medium));
    texts->addWidget(line->name);
    line->details = new ElidedLabel(q(text_.rowDetails(w)), line);
    line->details->setObjectName("details");
    line->details->setAccessibleName(line->details->text());
    line->details->setFont(Fonts::weighted(font(), QFont::Normal, 0.85));
    colour(line->details, tone.muted);
    texts->addWidget(line->details);
    layout->addLayout(texts, 1);
    // Comes last because it appends the button to the finished layout, which puts it at the row's
    // right end.
    offerMove(*line);
    return line;
}

void Overview::updateRow(WindowRow& r, const DeskWindow& w) {
    if (r.shown == w && r.iconed == hasIcon(w)) {
        // An unchanged window may still gain or lose its move button, for instance when the
        // accessibility scope changed between two scans.
        offerMove(r);
        return;
    }
    r.shown = w;
    const QString name = q(text_.rowName(w));
    const QString details = q(text_.rowDetails(w));
    r.name->setText(name);
    r.name->setToolTip(PlainText::toolTip(name));
    r.name->setAccessibleName(name);
    r.details->setText(details);
    r.details->setAccessibleName(details);
    r.setAccessibleName(name + ", " + details);
    if (r.iconed != hasIcon(w)) {
        r.iconed = hasIcon(w);
        QWidget* picture = icon(w, rowIcon, &r);
        // `replaceWidget` hands back the old layout item, which is deleted here; the old picture
        // is a separate object and is deleted in the next step.
        delete static_cast<QHBoxLayout*>(r.layout())->replaceWidget(r.icon, picture);
        delete r.icon;
        r.icon = picture;
        picture->show();
    }
    offerMove(r);
}

// Brings the button in line with what is allowed now and may be called any number of times: it
// removes, renames, makes or leaves the button. `r.move` is null exactly when there is none, which
// the focus code relies on.
void Overview::offerMove(WindowRow& r) {
    const bool offer =
        DesktopLists::offersMove(model_.scope(), r.shown, r.current, targets(model_.screens(), r.current));
    if (!offer) {
        delete r.move;
        r.move = nullptr;
        return;
    }
    const QString name = q(text_.moveName(r.shown));
    if (r.move) {
        // Set only when it differs, so a scan that changed nothing does not announce every button
        // to assistive tools again.
        if (r.move->accessibleName() != name)
            r.move->setAccessibleName(name);
        return;
    }
    // No style sheet and no menu of its own: a thousand rows share the plain style, and the menu is made
    // when it opens.
    r.move = plainSymbolButton(LineSymbol::Shape::moveOut, 18, name, &r);
    r.move->setObjectName("move");
    r.move->setToolTip(q(text_.moveWindow()));
    colour(r.move, OverviewColours::of(*this).ai);
    connect(r.move, &QToolButton::clicked, this, [this, row = &r] { openMove(row); });
    r.layout()->addWidget(r.move);
    // Shown at once in a row already on screen; in a hidden row it comes up together with the row.
    if (r.isVisible())
        r.move->show();
}

void Overview::openMove(WindowRow* row) {
    auto* menu = new QMenu(row->move);
    menu->setObjectName("moveMenu");
    const QString name = q(text_.moveName(row->shown));
    menu->setWindowTitle(name);
    menu->setAccessibleName(name);
    // A scan may delete the row while its menu is open. The pointer then reads null and the choice
    // does nothing.
    const QPointer<WindowRow> target(row);
    for (const DeskScreen& t : targets(model_.screens(), row->current)) {
        QAction* action = menu->addAction(PlainText::entry(q(OverviewText::oneLine(t.label))));
        action->setObjectName(q("moveTo-" + t.id));
        // The display list is a temporary of this loop, so the handler keeps its own copy of the
        // id.
        const std::string id = t.id;
        // The window as the row shows it when chosen, not when the menu opened.
        connect(action, &QAction::triggered, this, [this, target, id] {
            if (target)
                model_.move(target->shown, id);
        });
    }
    // Not deleted on the spot: Qt closes the menu before it reports the chosen entry, and the
    // entry's handler must still run.
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    menu->popup(row->move->mapToGlobal(QPoint(0, row->move->height())));
}

// The same test that `icon` makes, a null picture counting as none. The two must agree, or a row's
// `iconed` would not describe the picture it holds.
bool Overview::hasIcon(const DeskWindow& w) const {
    const auto found = model_.icons.find(w.pid);
    return found != model_.icons.end() && !found->second.isNull();
}

QWidget* Overview::icon(const DeskWindow& w, int size, QWidget* parent) {
    const auto found = model_.icons.find(w.pid);
    if (found != model_.icons.end() && !found->second.isNull()) {
        auto* picture = new QLabel(parent);
        picture->setObjectName("icon");
        picture->setFixedSize(size, size);
        // Stretched to the square at the screen's pixel density, as the map stretches it too; once per app.
        auto& [key, pixmap] = scaled_[w.pid];
        // The picture's cache key catches an application whose icon changed and a process id used
        // again. The size is not compared: this cache relies on both calls here passing `rowIcon`.
        if (key != found->second.cacheKey() || pixmap.isNull()) {
            const qreal ratio = qApp->devicePixelRatio();
            // Rounded up so that the pixmap is never short of pixels: 25 points at a ratio of 1.25
            // are 31.25, which gives 32.
            const int pixels = static_cast<int>(std::ceil(size * ratio));
            pixmap = QPixmap::fromImage(
                found->second.scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            pixmap.setDevicePixelRatio(ratio);
            key = found->second.cacheKey();
        }
        picture->setPixmap(pixmap);
        return picture;
    }
    auto* box = new QWidget(parent);
    box->setObjectName("macwindow");
    box->setFixedSize(size, size);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* symbol = new LineSymbol(LineSymbol::Shape::appWindow, static_cast<int>(size * 0.7), box);
    colour(symbol, OverviewColours::of(*this).muted);
    layout->addWidget(symbol, 0, Qt::AlignCenter);
    return box;
}

void Overview::paintIcon(QPainter& painter, const DeskWindow& w, const QRectF& box,
                         const OverviewColours& tone) const {
    const auto found = model_.icons.find(w.pid);
    if (found != model_.icons.end() && !found->second.isNull()) {
        // Scaled once per app and size: smooth scaling for each of a thousand tiles takes the whole frame.
        const qreal ratio = painter.device()->devicePixelRatioF();
        const QSize pixels(static_cast<int>(std::ceil(box.width() * ratio)),
                           static_cast<int>(std::ceil(box.height() * ratio)));
        auto& [key, size, picture] = mapIcons_[w.pid];
        // Unlike the rows' cache this one also compares the pixel size, which changes when the
        // painted device has another pixel ratio.
        if (key != found->second.cacheKey() || size != pixels) {
            picture = found->second.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            picture.setDevicePixelRatio(ratio);
            key = found->second.cacheKey();
            size = pixels;
        }
        painter.drawImage(box.topLeft(), picture);
        return;
    }
    // The window symbol at 0.7 of the edge, centred.
    const double s = box.width() * 0.7;
    // In a box of 20 the symbol is 14 wide and 11.2 high, starting 5.6 above the centre; the title
    // bar's line lies a quarter of the height, 2.8, below its top.
    const QRectF frame(box.center().x() - s / 2, box.center().y() - s * 0.4, s, s * 0.8);
    // The caller goes on painting tiles with this painter, so its pen and brush are put back
    // afterwards.
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(tone.muted, 1.5));
    painter.drawRoundedRect(frame, 2, 2);
    const double bar = frame.top() + frame.height() * 0.25;
    painter.drawLine(QPointF(frame.left(), bar), QPointF(frame.right(), bar));
    painter.restore();
}

// Asks the popup itself: a Qt popup closes on its own when the user presses outside it, and a
// separate flag would miss that.
bool Overview::showExtra() const {
    return popup_ && popup_->isVisible();
}

// Does nothing when the popup is already in the wanted state, or when the button it hangs on is
// hidden. The frame is made at the first opening and then kept, only its contents are renewed.
void Overview::setShowExtra(bool show) {
    if (!show) {
        if (popup_)
            popup_->hide();
        return;
    }
    if (showExtra() || !other_->isVisible())
        return;
    if (!popup_) {
        popup_ = new QFrame(this, Qt::Popup);
        popup_->setObjectName("otherPopup");
        popup_->setAccessibleName(q(text_.otherHeading()));
        popup_->setFixedSize(370, 400);
        popup_->setFrameShape(QFrame::StyledPanel);
        // The popup itself takes the keyboard: its rows have nothing to press.
        popup_->setFocusPolicy(Qt::StrongFocus);
    }
    // Filled before it shows, so that it opens with the entries of the last sync and the current
    // search.
    fillExtras();
    // In screen coordinates, because the popup is a window of its own and is not placed inside the
    // overview.
    const QRect button(other_->mapToGlobal(QPoint()), other_->size());
    popup_->move(PopupPlace::aboveOnScreen(button, popup_->size(), 4));
    popup_->show();
    popup_->setFocus(Qt::PopupFocusReason);
}

void Overview::fillExtras() {
    if (!popup_)
        return;
    for (QObject* child : popup_->children())
        if (child->isWidgetType())
            delete child;
    // A widget accepts only one layout; while the old one exists, the new one could not be
    // installed.
    delete popup_->layout();
    auto* stack = new QVBoxLayout(popup_);
    stack->setSpacing(12);
    stack->setContentsMargins(16, 16, 16, 16);
    auto* heading = PlainText::label(q(text_.otherHeading()), popup_);
    heading->setObjectName("otherHeading");
    heading->setFont(Fonts::weighted(font(), QFont::DemiBold));
    stack->addWidget(heading);
    auto* explanation = PlainText::label(q(text_.otherExplanation()), popup_);
    explanation->setObjectName("otherExplanation");
    explanation->setWordWrap(true);
    stack->addWidget(explanation);
    auto* scroll = new QScrollArea(popup_);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget;
    list->setObjectName("rowList");
    auto* lines = new QVBoxLayout(list);
    lines->setContentsMargins(0, 0, 0, 0);
    // Goes through the model's list to keep its order, and takes the windows noted in `extras_`
    // that the search lets through. Their rows belong to no display, hence no `current`.
    for (const DeskWindow& w : model_.windows())
        if (std::find(extras_.begin(), extras_.end(), w.id) != extras_.end() && shownBySearch(w.id))
            lines->addWidget(row(w, std::nullopt, list));
    lines->addStretch();
    scroll->setWidget(list);
    stack->addWidget(scroll, 1);
}

// Null while the popup is closed, although the frame itself is kept for the next opening.
QWidget* Overview::extraPopup() const {
    return showExtra() ? popup_.data() : nullptr;
}

// Builds the chain anew at every press, since rows and buttons come and go between presses.
// Hidden, disabled and missing controls are left out.
bool Overview::focusNextPrevChild(bool next) {
    // Reading order: the header, the columns left to right, the footer. Rows made after the footer would
    // otherwise come after it.
    std::vector<QWidget*> chain;
    auto add = [&](QWidget* w) {
        if (w && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            chain.push_back(w);
    };
    add(field_);
    add(clear_);
    add(refresh_);
    for (const OverviewColumn& c : columnList_) {
        add(c.choose);
        for (WindowRow* r : c.rows)
            if (r->matches)
                add(r->move);
    }
    add(other_);
    add(grant_);
    const auto at = std::find(chain.begin(), chain.end(), QApplication::focusWidget());
    // The focus is on something outside the chain, or the chain is empty: Qt's own order decides.
    // This also keeps the division below from meeting a length of zero.
    if (at == chain.end())
        return QWidget::focusNextPrevChild(next);
    const std::size_t n = chain.size();
    // Wraps at both ends. With five stops, forward from 4 gives 5 % 5 = 0 and back from 0 gives (0
    // + 4) % 5 = 4; adding `n - 1` steps back without taking an unsigned number below zero.
    QWidget* to = chain[(static_cast<std::size_t>(at - chain.begin()) + (next ? 1 : n - 1)) % n];
    to->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    for (OverviewColumn& c : columnList_)
        if (c.frame->isAncestorOf(to)) {
            // First the whole column comes into view sideways, then the row within the column's
            // own list, so the focused button is not left outside either viewport.
            columnsArea_->ensureWidgetVisible(c.frame, 0, 0);
            if (c.list->isAncestorOf(to))
                c.scroll->ensureWidgetVisible(to);
        }
    return true;
}

} // namespace lumaro
