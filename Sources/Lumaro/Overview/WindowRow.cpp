// Drawing a window row's divider.
#include "Overview/WindowRow.h"

#include <QPainter>

namespace lumaro {

WindowRow::WindowRow(DeskWindow window, std::optional<std::string> display, QWidget* parent)
    : QWidget(parent), shown(std::move(window)), current(std::move(display)) {}

void WindowRow::setDivider(bool shown, const QColor& colour) {
    if (divider_ == shown && dividerColour_ == colour)
        return;
    divider_ = shown;
    dividerColour_ = colour;
    update();
}

void WindowRow::paintEvent(QPaintEvent*) {
    if (!divider_)
        return;
    // Drawn by the row rather than a line widget of its own: a thousand rows are a thousand widgets fewer.
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, width(), 1), dividerColour_);
}

} // namespace lumaro
