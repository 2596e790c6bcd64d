// One window row of the overview: the window it shows, its parts, and the pointer entering and leaving it.
#pragma once

#include "DeskWindow.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QToolButton;

namespace lumaro {

class ElidedLabel;

class WindowRow : public QWidget {
    Q_OBJECT
public:
    /// `current` is the display whose column lists the row; nothing in the other entries.
    WindowRow(DeskWindow window, std::optional<std::string> current, QWidget* parent);

    const std::string& window() const { return shown.id; }

    /// What the row shows now; the overview changes it in place when the window changes.
    DeskWindow shown;
    const std::optional<std::string> current;
    /// The row passes the search.
    bool matches = true;
    /// The row's icon shows the app's picture rather than the window symbol.
    bool iconed = false;
    QWidget* icon = nullptr;
    ElidedLabel* name = nullptr;
    ElidedLabel* details = nullptr;
    QToolButton* move = nullptr;

    /// A line across the top, between this row and the one above it.
    void setDivider(bool shown, const QColor& colour);

    /// Called with the row's window when the pointer enters, and when it leaves.
    std::function<void(const std::string&)> entered = [](const std::string&) {};
    std::function<void(const std::string&)> left = [](const std::string&) {};

protected:
    void enterEvent(QEnterEvent*) override { entered(shown.id); }
    void leaveEvent(QEvent*) override { left(shown.id); }
    void paintEvent(QPaintEvent* event) override;

private:
    bool divider_ = false;
    QColor dividerColour_;
};

} // namespace lumaro
