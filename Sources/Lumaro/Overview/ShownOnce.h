// Showing many children of a widget as one repaint of it rather than one of each child.
#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace lumaro {

/// Qt asks for a repaint of every widget that becomes visible, each on its own; at a thousand rows, sorting
/// those out before painting costs more than the paint. This drops what the widget's tree asked for while
/// `showing` ran and asks for one repaint of the widget, which paints its children with it.
class ShownOnce : public QObject {
public:
    /// Runs `showing`, which shows children of the visible `widget`. Main thread only.
    static void within(QWidget* widget, const std::function<void()>& showing);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ShownOnce(QWidget* widget) : widget_(widget) {}

    QWidget* widget_;
};

} // namespace lumaro
