// The small pieces both setup views build their rows from: plain-text labels, fonts, dividers and colours.
#include "Setup/SetupWidgets.h"

#include "Setup/SetupPalette.h"
#include "Widgets/PlainText.h"

#include <QFrame>
#include <QLabel>
#include <QLayout>

namespace lumaro {

QLabel* SetupWidgets::plain(const QString& value, QWidget* parent, bool wrap) {
    auto* label = PlainText::label(value, parent);
    label->setWordWrap(wrap);
    return label;
}

QFont SetupWidgets::sized(QFont font, QFont::Weight weight, qreal scale) {
    font.setWeight(weight);
    if (scale != 1.0)
        font.setPointSizeF(font.pointSizeF() * scale);
    return font;
}

QFrame* SetupWidgets::divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QString SetupWidgets::colourSheet(const QColor& colour) {
    return QString("color: %1;").arg(SetupPalette::css(colour));
}

void SetupWidgets::retire(QWidget* page) {
    page->hide();
    if (QWidget* holder = page->parentWidget(); holder && holder->layout())
        holder->layout()->removeWidget(page);
    page->setParent(nullptr);
    page->deleteLater();
}

} // namespace lumaro
