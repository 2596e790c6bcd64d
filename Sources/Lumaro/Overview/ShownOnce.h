// Showing a widget with many children as one repaint of it rather than one of each child.
#pragma once

#include <QObject>

class QWidget;

namespace lumaro {

/// Qt asks for a repaint of every widget that becomes visible, each on its own; at a thousand rows, sorting
/// those out before painting costs more than the paint. This shows the widget, drops what it and its
/// children asked for, and asks for one repaint of the widget, which paints its children with it.
class ShownOnce : public QObject {
public:
    /// Shows the hidden `widget`. Main thread only.
    static void show(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ShownOnce(QWidget* widget) : widget_(widget) {}

    QWidget* widget_;
};

} // namespace lumaro
