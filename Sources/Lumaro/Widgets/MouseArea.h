// A flat button for the mouse only, beside the control that keyboard and reader users take instead.
#pragma once

#include "Widgets/LayoutButton.h"

namespace lumaro {

/// Read as one text named by its accessible name (see AccessibleParts), without children or actions, and
/// no Tab stop.
class MouseArea : public LayoutButton {
    Q_OBJECT
public:
    /// At least `floor` points high, as large as the layout inside it needs.
    explicit MouseArea(int floor, QWidget* parent = nullptr);
};

} // namespace lumaro
