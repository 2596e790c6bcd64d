// The application's status item: a tray icon where the desktop has a tray, else a small button window.
#include "Qt/StatusItem.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QToolButton>

namespace lumaro {

namespace {

/// A window in front of a larger one: the application's symbol, drawn, since there is no symbol set here.
QIcon symbol(const QColor& ink = QColor(60, 60, 60)) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ink, 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(3, 4, 22, 17), 3, 3);
    p.setBrush(ink);
    p.drawRoundedRect(QRectF(11, 13, 18, 14), 3, 3);
    return QIcon(pixmap);
}

} // namespace

StatusItem::StatusItem(QObject* parent) : QObject(parent) {
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        tray_ = std::make_unique<QSystemTrayIcon>(symbol());
        tray_->setToolTip("Lumaro");
        connect(tray_.get(), &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason why) {
                    if (why == QSystemTrayIcon::Trigger || why == QSystemTrayIcon::Context)
                        onPress();
                });
        tray_->show();
        return;
    }
    // A plain window holding the button, so that assistive tools meet a frame named "Lumaro" with the
    // button inside, as in every other window of the app.
    window_ = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                       Qt::WindowDoesNotAcceptFocus);
    window_->setAttribute(Qt::WA_ShowWithoutActivating);
    window_->setAttribute(Qt::WA_DeleteOnClose, false);
    window_->setFocusPolicy(Qt::NoFocus);
    window_->setWindowTitle("Lumaro");
    button_ = new QToolButton(window_);
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button_->setAutoRaise(true);
    // In the button's own text colour, so that a dark appearance does not hide it.
    button_->setIcon(symbol(button_->palette().color(QPalette::ButtonText)));
    button_->setIconSize(QSize(18, 18));
    button_->setToolTip("Lumaro");
    button_->setAccessibleName("Lumaro");
    auto* layout = new QHBoxLayout(window_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(button_);
    connect(button_, &QToolButton::clicked, this, [this] { onPress(); });
    placeButton();
    window_->show();
}

StatusItem::~StatusItem() {
    delete window_;
}

void StatusItem::setTitle(const QString& title) {
    title_ = title;
    if (tray_) {
        tray_->setToolTip(title.isEmpty() ? QString("Lumaro") : "Lumaro" + title);
        return;
    }
    button_->setText(title);
    // A screen reader hears what the button shows beside the symbol: the countdown or the test's row.
    button_->setAccessibleName("Lumaro" + title);
    placeButton();
}

bool StatusItem::hasButton() const {
    return tray_ != nullptr || button_ != nullptr;
}

QRect StatusItem::anchor() const {
    if (tray_)
        return tray_->geometry();
    // Where we put the button: the window manager may not have reported its position back yet.
    return window_ ? QRect(placed_, window_->size()) : QRect();
}

void StatusItem::placeButton() {
    window_->adjustSize();
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The middle of the top edge: a maximised window keeps its controls in the corners, where the button
    // would cover them; the middle holds only its title.
    const QRect area = screen->geometry();
    placed_ = QPoint(area.left() + (area.width() - window_->width()) / 2, area.top());
    window_->move(placed_);
}

} // namespace lumaro
