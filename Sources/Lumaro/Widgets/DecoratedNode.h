// A container's node for assistive technology that leaves out the drawn symbols and dividers inside it.
#pragma once

#include <QAccessibleWidget>

namespace lumaro {

class DecoratedNode : public QAccessibleWidget {
public:
    DecoratedNode(QWidget* widget, QAccessible::Role role);

    /// Gives every plain container (a bare QWidget) that holds such decoration this node (once per
    /// process; later calls change nothing).
    static void install();
    /// A drawn symbol (LineSymbol), a picture marked decorative (AccessibleParts) or a bare divider line:
    /// it shows nothing a reader needs.
    static bool decoration(const QWidget* widget);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

private:
    QWidgetList parts() const;
};

} // namespace lumaro
