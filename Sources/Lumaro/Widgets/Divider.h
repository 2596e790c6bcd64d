// The thin horizontal line between a window's sections.
#pragma once

class QFrame;
class QWidget;

namespace lumaro {

struct Divider {
    /// A sunken horizontal line; assistive tools skip it (see DecoratedNode).
    static QFrame* line(QWidget* parent);
};

} // namespace lumaro
