// The thin horizontal line between a window's sections.
#include "Widgets/Divider.h"

#include <QFrame>

namespace lumaro {

QFrame* Divider::line(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace lumaro
