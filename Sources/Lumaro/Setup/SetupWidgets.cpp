// The small pieces both setup views build their pages from: wrapped plain-text labels and retired pages.
#include "Setup/SetupWidgets.h"

#include "Widgets/PlainText.h"

#include <QLabel>
#include <QLayout>

namespace lumaro {

QLabel* SetupWidgets::plain(const QString& value, QWidget* parent, bool wrap) {
    auto* label = PlainText::label(value, parent);
    label->setWordWrap(wrap);
    return label;
}

void SetupWidgets::retire(QWidget* page) {
    page->hide();
    if (QWidget* holder = page->parentWidget(); holder && holder->layout())
        holder->layout()->removeWidget(page);
    page->setParent(nullptr);
    page->deleteLater();
}

} // namespace lumaro
