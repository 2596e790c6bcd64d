// Small line drawings in place of system symbols, which Linux lacks: windows, an eye, a display, a laptop.
#pragma once

#include <QWidget>

namespace lumaro {

class LineSymbol : public QWidget {
    Q_OBJECT

public:
    enum class Shape { window, eye, display, laptop };

    /// Drawn in the widget's foreground colour, `size` points high.
    LineSymbol(Shape shape, int size, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Shape shape_;
    int size_;
};

} // namespace lumaro
