// A flat button for the mouse only, beside the control that keyboard and reader users take instead.
#include "Widgets/MouseArea.h"

#include "Widgets/AccessibleParts.h"

namespace lumaro {

MouseArea::MouseArea(int floor, QWidget* parent) : LayoutButton(floor, parent) {
    AccessibleParts::install();
    setFlat(true);
    setFocusPolicy(Qt::NoFocus);
}

} // namespace lumaro
