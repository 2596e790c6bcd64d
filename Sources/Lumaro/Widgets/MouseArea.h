// A flat button for the mouse only, beside the control that keyboard and reader users take instead.
#pragma once

#include <QPushButton>

namespace lumaro {

/// Read as one text named by its accessible name (see AccessibleParts), without children or actions, and
/// no Tab stop.
class MouseArea : public QPushButton {
    Q_OBJECT
public:
    explicit MouseArea(QWidget* parent = nullptr);
};

} // namespace lumaro
