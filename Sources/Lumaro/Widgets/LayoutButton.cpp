// Sizing a button by the layout inside it: a push button alone measures only its own text.
#include "Widgets/LayoutButton.h"

#include <QLayout>

#include <algorithm>

namespace lumaro {

// Takes the button's size from the layout set on it, falling back to QPushButton's own measure
// while there is none. The size policy announces height for width, so wrapped content can make the
// button taller when it gets narrower.
LayoutButton::LayoutButton(int floor, QWidget* parent) : QPushButton(parent), floor_(floor) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSize LayoutButton::sizeHint() const {
    const QSize content = layout() ? layout()->sizeHint() : QPushButton::sizeHint();
    // Only the height is raised: with a floor of 44, content of 120 by 30 becomes 120 by 44.
    return content.expandedTo(QSize(0, floor_));
}

QSize LayoutButton::minimumSizeHint() const {
    const QSize content = layout() ? layout()->minimumSize() : QPushButton::minimumSizeHint();
    return content.expandedTo(QSize(0, floor_));
}

bool LayoutButton::hasHeightForWidth() const {
    return layout() && layout()->hasHeightForWidth();
}

int LayoutButton::heightForWidth(int width) const {
    return std::max(floor_,
                    layout() ? layout()->totalHeightForWidth(width) : QPushButton::heightForWidth(width));
}

} // namespace lumaro
