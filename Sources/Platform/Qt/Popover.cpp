// The status item's popover: a transient popup below the item that holds one content view.
#include "Qt/Popover.h"

#include "Qt/AccessibleApplication.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace lumaro {

Popover::Popover() {
    AccessibleApplication::install();
    window_ = new QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint);
    window_->setAttribute(Qt::WA_DeleteOnClose, false);
    AccessibleApplication::include(window_);
    auto* layout = new QVBoxLayout(window_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

Popover::~Popover() {
    delete window_;
}

void Popover::show(QWidget* content, const QRect& anchor) {
    anchor_ = anchor;
    replace(content);
    window_->show();
    // Our own popup takes the keys, so the content's shortcuts work without a click or Tab first.
    content->setFocus(Qt::PopupFocusReason);
}

void Popover::replace(QWidget* content) {
    QPointer<QWidget> old = content_;
    // The popup is named as what it shows, for readers that list windows.
    window_->setWindowTitle(content->accessibleName());
    content_ = content;
    window_->layout()->addWidget(content);
    // Shown before the layout is measured: a layout of hidden content has no size, and a shown popup
    // resized to nothing is unmapped, which ends the popup.
    content->show();
    if (old) {
        window_->layout()->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    window_->layout()->activate();
    window_->adjustSize();
    place();
    if (window_->isVisible())
        content->setFocus(Qt::PopupFocusReason);
}

void Popover::close() {
    window_->hide();
}

bool Popover::shown() const {
    return window_->isVisible();
}

void Popover::place() {
    const QSize size = window_->sizeHint();
    QScreen* screen = QGuiApplication::screenAt(anchor_.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    QPoint origin(anchor_.center().x() - size.width() / 2, anchor_.bottom() + 1);
    if (screen) {
        const QRect area = screen->availableGeometry();
        origin.setX(
            std::clamp(origin.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
        origin.setY(
            std::clamp(origin.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
    }
    window_->move(origin);
}

} // namespace lumaro
