// The overview window's events.
#include "Overview/OverviewWindow.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace lumaro {

// The layout makes the window the parent of `content`, which is then deleted with it. The window
// itself has no parent.
OverviewWindow::OverviewWindow(QWidget* content) : QWidget(nullptr, Qt::Window) {
    setObjectName("overviewWindow");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}

void OverviewWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // The base handler runs first, and an ignored close event leaves the window open without a
    // call.
    if (event->isAccepted())
        willClose();
}

void OverviewWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // Geometry set before the window shows also arrives as an event; the test keeps it from being
    // reported.
    if (isVisible())
        framed();
}

void OverviewWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (isVisible())
        framed();
}

} // namespace lumaro
