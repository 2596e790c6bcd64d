// The small line drawings of the preview header: a window over a rectangle, and an eye.
#pragma once

#include <QWidget>

namespace lumaro {

class PreviewSymbol : public QWidget {
    Q_OBJECT

public:
    enum class Shape { window, eye };

    /// Drawn in the widget's foreground colour, `size` points high.
    PreviewSymbol(Shape shape, int size, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Shape shape_;
    int size_;
};

} // namespace lumaro
