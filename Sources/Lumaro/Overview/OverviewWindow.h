// The overview's top-level window: hosts the view and tells its controller when it closes.
#pragma once

#include <QWidget>

#include <functional>

namespace lumaro {

class OverviewWindow : public QWidget {
    Q_OBJECT
public:
    explicit OverviewWindow(QWidget* content);

    /// Called once the user closed the window, before it goes.
    std::function<void()> willClose = [] {};
    /// Called after the user moved or resized the visible window.
    std::function<void()> framed = [] {};

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace lumaro
