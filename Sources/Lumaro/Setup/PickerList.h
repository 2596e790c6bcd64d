// The display picker's list: a list view of its own kind, so that its entries get nodes that can be chosen.
#pragma once

#include <QListView>

namespace lumaro {

class PickerList : public QListView {
    Q_OBJECT
public:
    explicit PickerList(QWidget* parent = nullptr);

    /// Chooses the entry at `row` as Return on it does: the popup closes and the picker reports it.
    /// An entry that cannot be chosen changes nothing.
    void choose(int row);
};

} // namespace lumaro
