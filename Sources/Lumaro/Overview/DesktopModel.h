// The window overview's state: displays, windows, the AI-display choice, notices and the actions.
#pragma once

#include "DeskScreen.h"
#include "DeskWindow.h"
#include "WindowAccess.h"

#include <QImage>
#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lumaro {

/// Main thread only. Every setter publishes `changed`, also when the value is the same.
class DesktopModel : public QObject {
    Q_OBJECT
public:
    explicit DesktopModel(QObject* parent = nullptr) : QObject(parent) {}

    /// Connected displays, left to right, then top to bottom.
    const std::vector<DeskScreen>& screens() const { return screens_; }
    /// The last completed scan's windows, in the inventory's order.
    const std::vector<DeskWindow>& windows() const { return windows_; }
    /// The chosen AI display's identifier.
    const std::optional<std::string>& selected() const { return selected_; }
    /// A placement self-test holds the AI display: no display can be chosen.
    bool busy() const { return busy_; }
    /// The accessibility scope of the last scan.
    WindowAccess scope() const { return scope_; }
    /// One-line notice (scan incomplete, move not confirmed); empty when there is none.
    const std::string& message() const { return message_; }
    /// A scan is running.
    bool loading() const { return loading_; }

    void setScreens(std::vector<DeskScreen> value) { screens_ = std::move(value), publish(); }
    void setWindows(std::vector<DeskWindow> value) { windows_ = std::move(value), publish(); }
    void setSelected(std::optional<std::string> value) { selected_ = std::move(value), publish(); }
    void setBusy(bool value) { busy_ = value, publish(); }
    void setScope(WindowAccess value) { scope_ = value, publish(); }
    void setMessage(std::string value) { message_ = std::move(value), publish(); }
    void setLoading(bool value) { loading_ = value, publish(); }

    /// Makes the display the AI display.
    std::function<void(const std::string&)> choose = [](const std::string&) {};
    /// Moves the window to the display.
    std::function<void(const DeskWindow&, const std::string&)> move = [](const DeskWindow&,
                                                                         const std::string&) {};
    /// Rescans now.
    std::function<void()> refresh = [] {};
    /// Opens the app-access setup.
    std::function<void()> permission = [] {};

    /// Icons of the applications that own listed windows, by process id; not published: a changed window
    /// list redraws.
    std::map<std::int32_t, QImage> icons;

Q_SIGNALS:
    void changed();

private:
    void publish() { Q_EMIT changed(); }

    std::vector<DeskScreen> screens_;
    std::vector<DeskWindow> windows_;
    std::optional<std::string> selected_;
    bool busy_ = false;
    WindowAccess scope_ = WindowAccess::none;
    std::string message_;
    bool loading_ = false;
};

} // namespace lumaro
