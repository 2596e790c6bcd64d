// The application's status item: a tray icon where the desktop has a tray, else a small button window.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <memory>

class QSystemTrayIcon;

namespace lumaro {

class StatusItem : public QObject {
    Q_OBJECT
public:
    /// Picks the tray when `QSystemTrayIcon::isSystemTrayAvailable()`, else a frameless window holding the
    /// button in the middle of the primary screen's top edge (clear of a maximised window's title-bar
    /// buttons) that never takes focus.
    explicit StatusItem(QObject* parent = nullptr);
    ~StatusItem() override;

    /// Text beside the symbol ("" for the symbol alone); in the tray it joins the tooltip.
    void setTitle(const QString& title);
    QString title() const { return title_; }
    /// Whether the item has a button that can be pressed.
    bool hasButton() const;
    bool inTray() const { return tray_ != nullptr; }
    /// Global rectangle of the button, for placing the popover below it.
    QRect anchor() const;
    /// The button when there is no tray; for tests and placement.
    QToolButton* button() const { return button_; }
    /// The top-level window holding the button, named "Lumaro" as every window of the app is.
    QWidget* window() const { return window_; }

    /// Called on the main thread when the button is pressed.
    std::function<void()> onPress = [] {};

private:
    void placeButton();
    std::unique_ptr<QSystemTrayIcon> tray_;
    QPointer<QWidget> window_;
    QPointer<QToolButton> button_;
    QString title_;
    QPoint placed_;
};

} // namespace lumaro
