// The display picker's list: a list view of its own kind, so that its entries get nodes that can be chosen.
#include "Setup/PickerList.h"

#include "Setup/PickerAccessibility.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace lumaro {

PickerList::PickerList(QWidget* parent) : QListView(parent) {
    PickerAccessibility::install();
}

void PickerList::choose(int row) {
    const QModelIndex index = model() ? model()->index(row, 0) : QModelIndex();
    if (!index.isValid() || !(index.flags() & Qt::ItemIsEnabled))
        return;
    setCurrentIndex(index);
    // The picker's popup takes Return on its list as the choice, as a click on the entry.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(this, &press);
}

} // namespace lumaro
