// The status menu's headline and detail, one element for assistive technology.
#include "Menu/StatusStack.h"

#include "Widgets/Colours.h"
#include "Widgets/Fonts.h"
#include "Widgets/PlainText.h"

#include <QLabel>
#include <QVBoxLayout>

namespace lumaro {

// Stacks a semibold headline over a muted detail, both word-wrapped, and joins the two texts into
// the widget's own accessible name, so they are announced together.
StatusStack::StatusStack(const QString& headline, const QString& detail, const QColor& muted, QWidget* parent)
    : QWidget(parent) {
    setObjectName("status");
    auto* lines = new QVBoxLayout(this);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(4);
    auto* top = PlainText::label(headline, this);
    top->setObjectName("headline");
    top->setWordWrap(true);
    top->setFont(Fonts::weighted(font(), QFont::DemiBold));
    lines->addWidget(top);
    auto* below = PlainText::label(detail, this);
    below->setObjectName("detail");
    below->setWordWrap(true);
    below->setStyleSheet(Colours::textSheet(muted));
    lines->addWidget(below);
    // Built once from the constructor arguments, so it would not follow a later change to either
    // label.
    setAccessibleName(headline + ", " + detail);
}

} // namespace lumaro
