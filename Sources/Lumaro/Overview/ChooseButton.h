// A column's choose button: a push button that assistive tools read as selected on the AI display.
#pragma once

#include <QAccessible>
#include <QPushButton>

namespace lumaro {

class ChooseButton : public QPushButton {
    Q_OBJECT
public:
    explicit ChooseButton(QWidget* parent = nullptr) : QPushButton(parent) {}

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
