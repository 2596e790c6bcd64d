// The small pieces both setup views build their pages from: wrapped plain-text labels and retired pages.
#include "Setup/SetupWidgets.h"

#include "Widgets/PlainText.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLayout>

#include <algorithm>
#include <vector>

namespace lumaro {

// Supplies labels, wraps rows that are too wide and removes pages that are done with. flow() may
// delete the row it is given, so a caller must go on with the layout it returns. retire() detaches
// a page at once but leaves its deletion to the event loop.
QLabel* SetupWidgets::plain(const QString& value, QWidget* parent, bool wrap) {
    auto* label = PlainText::label(value, parent);
    label->setWordWrap(wrap);
    return label;
}

QLayout* SetupWidgets::flow(QHBoxLayout* row, int width) {
    if (row->sizeHint().width() <= width)
        return row;
    std::vector<QWidget*> widgets;
    while (QLayoutItem* item = row->takeAt(0)) {
        if (item->widget())
            widgets.push_back(item->widget());
        // This frees only the layout's item, not the widget; the row's stretches and spacers are
        // dropped here.
        delete item;
    }
    const int spacing = std::max(0, row->spacing());
    delete row;
    auto* rows = new QVBoxLayout;
    rows->setSpacing(8);
    QHBoxLayout* current = nullptr;
    int used = 0;
    for (QWidget* widget : widgets) {
        const int needed = widget->sizeHint().width();
        // With width 200 and spacing 6, widgets of 90, 90 and 60 give 90, then 186, then 252, so
        // the third starts a new row. A widget wider than `width` gets a row to itself.
        if (!current || used + spacing + needed > width) {
            if (current && rows->count() == 0)
                current->addStretch();
            if (current)
                rows->addLayout(current);
            current = new QHBoxLayout;
            current->setSpacing(spacing);
            if (rows->count() > 0)
                current->addStretch();
            used = 0;
        } else {
            used += spacing;
        }
        current->addWidget(widget);
        used += needed;
    }
    if (current) {
        if (rows->count() == 0)
            current->addStretch();
        rows->addLayout(current);
    }
    return rows;
}

void SetupWidgets::retire(QWidget* page) {
    page->hide();
    if (QWidget* holder = page->parentWidget(); holder && holder->layout())
        holder->layout()->removeWidget(page);
    page->setParent(nullptr);
    page->deleteLater();
}

} // namespace lumaro
