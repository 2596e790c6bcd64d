// One display row of the status menu: a button with the display's symbol, name, size and choice mark.
#pragma once

#include "Core/TargetChoice.h"
#include "Widgets/LayoutButton.h"

#include <QColor>

namespace lumaro {

class DisplayRow : public LayoutButton {
    Q_OBJECT
public:
    /// `chosen`: the row is the AI display's (it shows the check mark and the highlight). Its accessible
    /// name is "label, detail".
    DisplayRow(const TargetChoice& choice, bool chosen, const QColor& accent, const QColor& muted,
               QWidget* parent = nullptr);

    bool chosen() const { return chosen_; }

private:
    bool chosen_;
};

} // namespace lumaro
