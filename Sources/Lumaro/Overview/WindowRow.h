// One window row of the overview: a widget that reports the pointer entering and leaving it.
#pragma once

#include <QWidget>

#include <functional>
#include <string>

namespace lumaro {

class WindowRow : public QWidget {
    Q_OBJECT
public:
    /// `window` is the row's window identifier.
    WindowRow(std::string window, QWidget* parent = nullptr) : QWidget(parent), window_(std::move(window)) {}

    const std::string& window() const { return window_; }

    /// Called with the row's window when the pointer enters, and when it leaves.
    std::function<void(const std::string&)> entered = [](const std::string&) {};
    std::function<void(const std::string&)> left = [](const std::string&) {};

protected:
    void enterEvent(QEnterEvent*) override { entered(window_); }
    void leaveEvent(QEvent*) override { left(window_); }

private:
    std::string window_;
};

} // namespace lumaro
