// Building and redrawing the overview's widgets from the model.
#include "Overview/Overview.h"

#include "Overview/ColumnLayout.h"
#include "Overview/DisplayMap.h"
#include "Overview/OverviewAccessibility.h"
#include "Overview/OverviewCard.h"
#include "Overview/WindowRow.h"
#include "Widgets/Colours.h"
#include "Widgets/ElidedLabel.h"
#include "Widgets/Fonts.h"
#include "Widgets/LineSymbol.h"
#include "Widgets/PlainText.h"
#include "Widgets/PopupPlace.h"
#include "Widgets/WrappingButton.h"

#include <QApplication>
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
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace lumaro {

namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

void colour(QWidget* widget, const QColor& c) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, c);
    palette.setColor(QPalette::ButtonText, c);
    palette.setColor(QPalette::Text, c);
    widget->setPalette(palette);
}

/// A plain button of 44 × 44 whose label is a symbol; named for assistive tools.
QToolButton* symbolButton(LineSymbol::Shape shape, int size, const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFixedSize(44, 44);
    button->setAccessibleName(name);
    button->setToolTip(name);
    button->setStyleSheet("QToolButton { border: none; background: transparent; }");
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* symbol = new LineSymbol(shape, size, button);
    symbol->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(symbol, 0, Qt::AlignCenter);
    return button;
}

/// A line symbol as an icon: drawn in `ink`, its cut-outs in `ground`.
QIcon symbolIcon(LineSymbol::Shape shape, int size, const QColor& ink, const QColor& ground) {
    LineSymbol symbol(shape, size);
    QPalette palette = symbol.palette();
    palette.setColor(QPalette::WindowText, ink);
    palette.setColor(QPalette::Window, ground);
    symbol.setPalette(palette);
    symbol.resize(symbol.sizeHint());
    QPixmap picture(symbol.size());
    picture.fill(Qt::transparent);
    symbol.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    return QIcon(picture);
}

} // namespace

Overview::Overview(DesktopModel& model, bool german, QWidget* parent)
    : QWidget(parent), model_(model), text_{german} {
    setObjectName("overview");
    OverviewAccessibility::install();
    build();
    connect(&model_, &DesktopModel::changed, this, &Overview::redraw);
    redraw();
}

DesktopLists Overview::lists() const {
    return DesktopLists(model_.screens(), model_.windows(), model_.selected(), search());
}

std::string Overview::search() const {
    return field_ ? field_->text().toStdString() : std::string();
}

void Overview::setHighlighted(std::optional<std::string> id) {
    if (highlighted_ == id)
        return;
    highlighted_ = std::move(id);
    map_->update();
}

void Overview::build() {
    auto* root = new QVBoxLayout(this);
    root->setSpacing(16);
    root->setContentsMargins(24, 16, 24, 16);

    // Header.
    auto* header = new QHBoxLayout;
    header->setSpacing(16);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto* title = PlainText::label(q(text_.title()), this);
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
    search_->setFixedSize(245, 44);
    auto* field = new QHBoxLayout(search_);
    field->setContentsMargins(12, 0, 0, 0);
    auto* glass = new LineSymbol(LineSymbol::Shape::magnifier, 14, search_);
    glass->setObjectName("magnifyingglass");
    field->addWidget(glass);
    field_ = new QLineEdit(search_);
    field_->setObjectName("searchField");
    field_->setFrame(false);
    field_->setPlaceholderText(q(text_.searchPlaceholder()));
    field_->setAccessibleName(q(text_.searchPlaceholder()));
    field_->setStyleSheet("QLineEdit { background: transparent; }");
    field->addWidget(field_);
    clear_ = symbolButton(LineSymbol::Shape::clear, 14, q(text_.clearSearch()), search_);
    clear_->setObjectName("clearSearch");
    clear_->setToolTip({});
    clear_->hide();
    connect(clear_, &QToolButton::clicked, this, [this] { field_->clear(); });
    field->addWidget(clear_);
    connect(field_, &QLineEdit::textChanged, this, [this] { redraw(); });
    header->addWidget(search_);

    refresh_ = symbolButton(LineSymbol::Shape::reload, 18, q(text_.refresh()), this);
    refresh_->setObjectName("refresh");
    connect(refresh_, &QToolButton::clicked, this, [this] { model_.refresh(); });
    header->addWidget(refresh_);
    auto* key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
    key->setContext(Qt::WindowShortcut);
    connect(key, &QShortcut::activated, this, [this] {
        if (refresh_->isEnabled())
            model_.refresh();
    });
    root->addLayout(header);

    // Content: the unavailable state, or the map above the columns.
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
    map_->setFixedHeight(210);
    root->addWidget(map_);

    columnsArea_ = new QScrollArea(this);
    columnsArea_->setObjectName("columns");
    columnsArea_->setFrameShape(QFrame::NoFrame);
    columnsArea_->setWidgetResizable(false);
    columnsArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    columnsArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    columnsArea_->setMinimumHeight(235);
    columnsArea_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    columnsArea_->viewport()->setAutoFillBackground(false);
    columnsArea_->viewport()->installEventFilter(this);
    root->addWidget(columnsArea_, 1);

    // Status row.
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(12);
    statusCheck_ = new LineSymbol(LineSymbol::Shape::check, 14, this);
    statusCheck_->setObjectName("checkmark.circle.fill");
    statusRow->addWidget(statusCheck_);
    statusSymbol_ = new LineSymbol(LineSymbol::Shape::display, 14, this);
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
    connect(other_, &QPushButton::clicked, this, [this] { setShowExtra(!showExtra()); });
    statusRow->addWidget(other_);
    root->addLayout(statusRow);

    // Access line.
    accessLine_ = new OverviewCard(this);
    accessLine_->setObjectName("accessLine");
    accessLine_->setMinimumHeight(48);
    auto* line = new QHBoxLayout(accessLine_);
    line->setContentsMargins(12, 0, 12, 0);
    auto* info = new LineSymbol(LineSymbol::Shape::info, 14, accessLine_);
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

    restyle();
}

void Overview::restyle() {
    const OverviewColours tone = OverviewColours::of(*this);
    colour(subtitle_, tone.muted);
    search_->setStyleSheet(
        QString("QFrame#search { background: %1; border: 1px solid %2; border-radius: 12px; }")
            .arg(Colours::css(tone.panel), Colours::css(Colours::faded(tone.muted, 0.45))));
    for (QWidget* w : search_->findChildren<LineSymbol*>())
        colour(w, tone.muted);
    colour(refresh_, palette().color(QPalette::WindowText));
    colour(status_, tone.ai);
    colour(statusCheck_, tone.ai);
    colour(statusSymbol_, tone.ai);
    colour(findChild<QLabel*>("switchNote"), tone.muted);
    other_->setStyleSheet(QString("QPushButton { border: none; color: %1; }").arg(Colours::css(tone.ai)));
    accessLine_->setStyleSheet(
        QString("QFrame#accessLine { background: %1; border-radius: 12px; }").arg(Colours::css(tone.panel)));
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
    if (event->type() == QEvent::PaletteChange && accessLine_ && !restyling_) {
        restyling_ = true;
        restyle();
        drawn_.reset();
        redraw();
        restyling_ = false;
    }
}

void Overview::redraw() {
    const DesktopLists all = lists();
    const auto matches = all.matches();
    const auto extras = all.extras();
    const auto valid = all.valid();
    const auto& screens = model_.screens();

    subtitle_->setText(q(text_.subtitle(screens.size(), matches.size())));
    clear_->setVisible(!field_->text().isEmpty());
    refresh_->setEnabled(!model_.loading());

    unavailable_->setVisible(screens.empty());
    map_->setVisible(!screens.empty());
    columnsArea_->setVisible(!screens.empty());
    map_->update();

    // Columns are built afresh only when what they show changed, so an open move menu survives a scan
    // that found the desktop unchanged.
    // An icon that a window set after it was first listed arrives with a later scan, windows unchanged.
    std::vector<std::int32_t> iconed;
    for (const auto& [pid, icon] : model_.icons)
        iconed.push_back(pid);
    Drawn drawn{screens,        model_.windows(), model_.selected(), model_.busy(),
                model_.scope(), search(),         std::move(iconed)};
    const bool rebuilt = !drawn_ || *drawn_ != drawn;
    if (rebuilt) {
        drawn_ = std::move(drawn);
        rebuildColumns();
    }

    status_->setText(q(text_.status(valid, model_.selected())));
    statusCheck_->setVisible(valid.has_value());
    statusSymbol_->setVisible(!valid.has_value());
    status_->setAccessibleName(status_->text());

    other_->setVisible(!extras.empty());
    other_->setText(q(text_.otherEntries(all.matchingExtras().size())));
    if (extras.empty())
        setShowExtra(false);
    else if (showExtra() && rebuilt)
        fillExtras();

    access_->setText(q(text_.access(model_.message(), model_.scope())));
    if (highlighted_) {
        bool present = false;
        for (const DeskWindow& w : model_.windows())
            present = present || w.id == *highlighted_;
        if (!present)
            highlighted_.reset();
    }
}

void Overview::rebuildColumns() {
    const auto& screens = model_.screens();
    auto* container = new QWidget;
    container->setObjectName("columnRow");
    auto* row = new QHBoxLayout(container);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(static_cast<int>(ColumnLayout::spacing));
    row->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    columnList_.clear();
    for (std::size_t i = 0; i < screens.size(); ++i) {
        QWidget* c = column(screens[i], static_cast<int>(i + 1));
        c->setParent(container);
        row->addWidget(c, 0, Qt::AlignTop);
        columnList_.push_back(c);
    }
    const int scroll = columnsArea_->horizontalScrollBar()->value();
    columnsArea_->setWidget(container);      // deletes the previous row
    container->setAutoFillBackground(false); // the page's colour, not the toolkit's, between the columns
    columns_ = container;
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
    for (QWidget* c : columnList_)
        c->setFixedSize(width, height);
    columns_->setFixedSize(std::max(n * width + (n - 1) * static_cast<int>(ColumnLayout::spacing), 1),
                           height);
}

bool Overview::eventFilter(QObject* watched, QEvent* event) {
    if (columnsArea_ && watched == columnsArea_->viewport() && event->type() == QEvent::Resize)
        layoutColumns();
    return QWidget::eventFilter(watched, event);
}

QWidget* Overview::column(const DeskScreen& s, int number) {
    const OverviewColours tone = OverviewColours::of(*this);
    const DesktopLists all = lists();
    const auto valid = all.valid();
    const bool ai = valid && valid->id == s.id;
    const std::vector<DeskWindow> rows = all.on(s.id);

    auto* frame = new OverviewCard;
    frame->setObjectName(q("column-" + s.id));
    frame->setAccessibleName(q(OverviewText::oneLine(s.label)));
    frame->setStyleSheet(QString("QFrame#%1 { background: %2; border: %3px solid %4; border-radius: 16px; }")
                             .arg(frame->objectName(), Colours::css(tone.panel), ai ? "2" : "1",
                                  Colours::css(ai ? tone.ai : Colours::faded(tone.muted, 0.2))));
    auto* stack = new QVBoxLayout(frame);
    stack->setSpacing(8);
    stack->setContentsMargins(12, 12, 12, 12);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->setContentsMargins(6, 4, 6, 0);
    auto* kind =
        new LineSymbol(s.builtin ? LineSymbol::Shape::laptop : LineSymbol::Shape::display, 20, frame);
    kind->setObjectName(s.builtin ? "laptopcomputer" : "display");
    colour(kind, ai ? tone.ai : tone.muted);
    header->addWidget(kind);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* name = new ElidedLabel(q(text_.columnName(s, number)), frame);
    name->setObjectName("columnName");
    name->setAccessibleName(name->text());
    name->setFont(Fonts::weighted(font(), QFont::DemiBold));
    names->addWidget(name);
    auto* detail = PlainText::label(q(text_.columnDetail(s, rows.size())), frame);
    detail->setObjectName("columnDetail");
    detail->setWordWrap(true);
    detail->setFont(Fonts::weighted(font(), QFont::Normal, 0.85));
    colour(detail, tone.muted);
    names->addWidget(detail);
    header->addLayout(names, 1);
    stack->addLayout(header);

    auto* choose = new WrappingButton(14, frame);
    choose->setObjectName("choose");
    choose->setMinimumHeight(44);
    choose->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    choose->setEnabled(s.available && !model_.busy());
    choose->setAccessibleName(q(text_.chooseName(s)));
    // Assistive tools read the AI display's button as checked.
    choose->setCheckable(true);
    choose->setChecked(ai);
    const QColor ink = ai ? (tone.dark ? QColor(Qt::black) : QColor(Qt::white)) : tone.ai;
    const QColor fill = ai ? tone.ai : Colours::faded(tone.ai, 0.09);
    // Text and symbol are the button's own, so assistive tools meet one button and nothing inside it.
    choose->setLabel(q(text_.choose(s, ai)));
    choose->setSymbol(symbolIcon(ai ? LineSymbol::Shape::check : LineSymbol::Shape::circle, 14, ink, fill),
                      QSize(14, 14), 6);
    choose->setFont(Fonts::weighted(font(), QFont::DemiBold));
    choose->setStyleSheet(
        QString(
            "QPushButton { background: %1; color: %2; border: none; border-radius: 12px; padding: 0 14px; }"
            "QPushButton:disabled { color: %3; }")
            .arg(Colours::css(fill), Colours::css(ink), Colours::css(Colours::faded(ink, 0.45))));
    const std::string id = s.id;
    connect(choose, &QPushButton::clicked, this, [this, choose, ai, id] {
        choose->setChecked(ai); // the choice shown is the model's, not the click's
        model_.choose(id);
    });
    stack->addWidget(choose);

    if (rows.empty()) {
        stack->addStretch();
        auto* nothing = PlainText::label(q(text_.empty(!search().empty())), frame);
        nothing->setObjectName("empty");
        colour(nothing, tone.muted);
        stack->addWidget(nothing, 0, Qt::AlignHCenter);
        stack->addStretch();
    } else {
        auto* scroll = new QScrollArea(frame);
        scroll->setObjectName("rows");
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The rows lie on the column's card, not on a field of their own.
        scroll->setStyleSheet("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }");
        auto* list = new QWidget;
        list->setObjectName("rowList");
        auto* lines = new QVBoxLayout(list);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(0);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            lines->addWidget(row(rows[i], s.id));
            if (i + 1 < rows.size()) {
                auto* divider = new QFrame(list);
                divider->setObjectName("divider");
                divider->setFrameShape(QFrame::HLine);
                divider->setStyleSheet(
                    QString("color: %1;").arg(Colours::css(Colours::faded(tone.muted, 0.25))));
                lines->addWidget(divider);
            }
        }
        lines->addStretch();
        scroll->setWidget(list);
        stack->addWidget(scroll, 1);
    }
    return frame;
}

QWidget* Overview::row(const DeskWindow& w, const std::optional<std::string>& current) {
    const OverviewColours tone = OverviewColours::of(*this);
    const DesktopLists all = lists();
    const std::vector<DeskScreen> targets = all.targets(current);

    auto* line = new WindowRow(w.id);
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
    QWidget* picture = icon(w, rowIcon);
    picture->setParent(line);
    layout->addWidget(picture);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new ElidedLabel(q(text_.rowName(w)), line);
    name->setObjectName("name");
    name->setElideMode(Qt::ElideMiddle);
    name->setToolTip(PlainText::toolTip(name->text()));
    name->setAccessibleName(name->text());
    name->setFont(Fonts::weighted(font(), QFont::Medium));
    texts->addWidget(name);
    auto* details = new ElidedLabel(q(text_.rowDetails(w)), line);
    details->setObjectName("details");
    details->setAccessibleName(details->text());
    details->setFont(Fonts::weighted(font(), QFont::Normal, 0.85));
    colour(details, tone.muted);
    texts->addWidget(details);
    layout->addLayout(texts, 1);

    if (DesktopLists::offersMove(model_.scope(), w, current, targets)) {
        auto* move = symbolButton(LineSymbol::Shape::moveOut, 18, q(text_.moveTo()), line);
        move->setObjectName("move");
        move->setToolTip(q(text_.moveWindow()));
        move->setPopupMode(QToolButton::InstantPopup);
        move->setStyleSheet("QToolButton { border: none; background: transparent; } "
                            "QToolButton::menu-indicator { image: none; width: 0; }");
        auto* menu = new QMenu(move);
        menu->setObjectName("moveMenu");
        for (const DeskScreen& t : targets) {
            QAction* action = menu->addAction(PlainText::entry(q(OverviewText::oneLine(t.label))));
            action->setObjectName(q("moveTo-" + t.id));
            const DeskWindow copy = w;
            const std::string id = t.id;
            connect(action, &QAction::triggered, this, [this, copy, id] { model_.move(copy, id); });
        }
        move->setMenu(menu);
        // The button's style sheet stops its palette from reaching the symbol, so the symbol takes it.
        for (LineSymbol* symbol : move->findChildren<LineSymbol*>())
            colour(symbol, tone.ai);
        layout->addWidget(move);
    }
    return line;
}

QWidget* Overview::icon(const DeskWindow& w, int size) const {
    const auto found = model_.icons.find(w.pid);
    if (found != model_.icons.end() && !found->second.isNull()) {
        auto* picture = new QLabel;
        picture->setObjectName("icon");
        picture->setFixedSize(size, size);
        // Stretched to the square at the screen's pixel density, as the map stretches it too.
        const qreal ratio = qApp->devicePixelRatio();
        const int pixels = static_cast<int>(std::ceil(size * ratio));
        QPixmap pixmap = QPixmap::fromImage(
            found->second.scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        pixmap.setDevicePixelRatio(ratio);
        picture->setPixmap(pixmap);
        return picture;
    }
    auto* box = new QWidget;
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
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(box, found->second);
        painter.restore();
        return;
    }
    // The window symbol at 0.7 of the edge, centred.
    const double s = box.width() * 0.7;
    const QRectF frame(box.center().x() - s / 2, box.center().y() - s * 0.4, s, s * 0.8);
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(tone.muted, 1.5));
    painter.drawRoundedRect(frame, 2, 2);
    const double bar = frame.top() + frame.height() * 0.25;
    painter.drawLine(QPointF(frame.left(), bar), QPointF(frame.right(), bar));
    painter.restore();
}

bool Overview::showExtra() const {
    return popup_ && popup_->isVisible();
}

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
        popup_->setFixedSize(370, 400);
        popup_->setFrameShape(QFrame::StyledPanel);
    }
    fillExtras();
    const QRect button(other_->mapToGlobal(QPoint()), other_->size());
    popup_->move(PopupPlace::aboveOnScreen(button, popup_->size(), 4));
    popup_->show();
}

void Overview::fillExtras() {
    if (!popup_)
        return;
    for (QObject* child : popup_->children())
        if (child->isWidgetType())
            delete child;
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
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget;
    auto* lines = new QVBoxLayout(list);
    lines->setContentsMargins(0, 0, 0, 0);
    for (const DeskWindow& w : lists().matchingExtras())
        lines->addWidget(row(w, std::nullopt));
    lines->addStretch();
    scroll->setWidget(list);
    stack->addWidget(scroll, 1);
}

QWidget* Overview::extraPopup() const {
    return showExtra() ? popup_.data() : nullptr;
}

} // namespace lumaro
