// A column's choose button: a push button that assistive tools read as selected on the AI display, its label
// broken onto more lines when the column is narrow.
#pragma once

#include "Widgets/WrappingButton.h"
#include <QAccessible>

namespace lumaro {

class ChooseButton : public WrappingButton {
    Q_OBJECT
public:
    /// Its style sheet keeps 14 points on either side of the symbol and the label.
    explicit ChooseButton(QWidget* parent = nullptr) : WrappingButton(14, parent) {}

    /// The button's display is the AI display.
    bool chosen() const { return chosen_; }
    void setChosen(bool chosen) {
        if (chosen_ == chosen)
            return;
        chosen_ = chosen;
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }

private:
    bool chosen_ = false;
};

} // namespace lumaro
