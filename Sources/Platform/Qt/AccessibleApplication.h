// The application's node on the accessibility bus: its windows, the popovers among them.
#pragma once

#include <QAccessibleObject>

class QWidget;

namespace lumaro {

/// Qt leaves popup windows out of the application's children, since menus are reached from their menu
/// bar; a popover has no such owner, so one marked with `include` is listed like any other window.
class AccessibleApplication : public QAccessibleApplication {
public:
    /// Makes the application's node this one (once per process; later calls change nothing).
    static void install();
    /// Lists the popup window `popup` among the application's windows while it is shown.
    static void include(QWidget* popup);

    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* child(int index) const override;
};

} // namespace lumaro
