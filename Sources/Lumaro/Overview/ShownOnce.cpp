// Folding the repaints that showing children asks for into one.
#include "Overview/ShownOnce.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace lumaro {

void ShownOnce::within(QWidget* widget, const std::function<void()>& showing) {
    showing();
    // Each widget shown has posted its request by now; only those of this widget's tree are dropped.
    ShownOnce filter(widget);
    QCoreApplication::instance()->installEventFilter(&filter);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
    QCoreApplication::instance()->removeEventFilter(&filter);
    widget->update();
}

bool ShownOnce::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::UpdateLater || !watched->isWidgetType())
        return false;
    auto* target = static_cast<QWidget*>(watched);
    return target == widget_ || widget_->isAncestorOf(target);
}

} // namespace lumaro
