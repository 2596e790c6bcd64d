// A button whose content is a layout of its own: as large as that content needs, and never below a floor.
#pragma once

#include <QPushButton>

namespace lumaro {

class LayoutButton : public QPushButton {
    Q_OBJECT

public:
    /// At least `floor` points high.
    explicit LayoutButton(int floor, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

private:
    int floor_;
};

} // namespace lumaro
