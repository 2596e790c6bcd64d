// One display row of the status menu: a button with the display's symbol, name, size and choice mark.
#include "Menu/DisplayRow.h"

#include "Widgets/Colours.h"
#include "Widgets/Fonts.h"
#include "Widgets/LineSymbol.h"
#include "Widgets/PlainText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace lumaro {

DisplayRow::DisplayRow(const TargetChoice& choice, bool chosen, const QColor& accent, const QColor& muted,
                       QWidget* parent)
    : LayoutButton(44, parent), chosen_(chosen) {
    setObjectName(QString::fromStdString("display-" + choice.id));
    setFlat(true);
    const QString label = QString::fromStdString(choice.label);
    const QString detail = QString::fromStdString(choice.detail);
    setAccessibleName(label + ", " + detail);
    QColor fill = accent;
    fill.setAlphaF(chosen ? 0.12f : 0.0f);
    setStyleSheet(QString("QPushButton { background-color: rgba(%1,%2,%3,%4); border-radius: 12px; "
                          "border: none; text-align: left; }")
                      .arg(fill.red())
                      .arg(fill.green())
                      .arg(fill.blue())
                      .arg(fill.alphaF()));
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(8, 0, 8, 0);
    line->setSpacing(8);
    auto* kind =
        new LineSymbol(choice.builtin ? LineSymbol::Shape::laptop : LineSymbol::Shape::display, 16, this);
    kind->setObjectName(choice.builtin ? "laptopcomputer" : "display");
    kind->setFixedWidth(28);
    line->addWidget(kind);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = PlainText::label(label, this);
    name->setObjectName("label");
    name->setFont(Fonts::weighted(font(), QFont::Medium));
    texts->addWidget(name);
    auto* size = PlainText::label(detail, this);
    size->setObjectName("detail");
    size->setFont(Fonts::scaled(font(), 0.85));
    // Greyed with the name when the row is disabled: a colour of its own would keep it dark.
    size->setStyleSheet(QString("QLabel { %1 } QLabel:disabled { %2 }")
                            .arg(Colours::textSheet(muted), Colours::textSheet(palette().color(
                                                                QPalette::Disabled, QPalette::WindowText))));
    texts->addWidget(size);
    line->addLayout(texts);
    line->addStretch();
    // Drawn at the size of the row's text rather than as a glyph, which a font draws a speck.
    auto* check = new LineSymbol(chosen ? LineSymbol::Shape::check : LineSymbol::Shape::circle,
                                 Fonts::length(font(), 15), this);
    check->setObjectName(chosen ? "checkmark.circle.fill" : "circle");
    // A style sheet, as the row's own sheet would put the application's colours over a palette.
    check->setStyleSheet(
        Colours::textSheet(chosen ? accent : Colours::faded(palette().color(QPalette::WindowText), 0.5)));
    line->addWidget(check);
    for (QWidget* part : std::initializer_list<QWidget*>{kind, name, size, check})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
}

} // namespace lumaro
