// Small line drawings in place of system symbols, which Linux lacks: windows, displays, marks and arrows.
#pragma once

#include <QIcon>
#include <QPainter>
#include <QWidget>

namespace lumaro {

class LineSymbol : public QWidget {
    Q_OBJECT

public:
    enum class Shape {
        window,
        eye,
        display,
        laptop,
        /// A magnifying glass.
        magnifier,
        /// A filled circle with a cross cut out.
        clear,
        /// A circular arrow.
        reload,
        /// A display with a warning triangle.
        displayWarning,
        /// A filled circle with a check mark cut out.
        check,
        circle,
        /// A circle with an "i".
        info,
        /// An arrow pointing right out of a square.
        moveOut,
        /// A single window with a title bar.
        appWindow,
        /// Three windows side by side.
        windowGroup,
        /// A circle with a cross.
        closeCircle,
        /// A circle with two bars.
        pauseCircle,
        /// A circle with a triangle pointing right.
        playCircle,
        /// A padlock.
        lock,
        /// A filled square.
        stop,
        /// A filled triangle pointing right.
        play
    };

    /// Drawn in the widget's foreground colour, `size` points high.
    LineSymbol(Shape shape, int size, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    /// The symbol as a button icon, `size` points high in `colour`, sharp at one and two pixels a point,
    /// with `gap` clear points after it (the style's own gap before a label is a point or two).
    static QIcon icon(Shape shape, int size, const QColor& colour, int gap = 0);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintShape(QPainter& painter) const;
    /// The round marks, arrows and single windows.
    void paintMark(QPainter& painter, const QRectF& box, const QColor& colour) const;
    /// A filled disc with a cross or a tick cut out of it.
    /// The marks drawn inside a circle, and the filled play and stop marks.
    void paintControl(QPainter& painter, const QRectF& box, const QColor& colour) const;
    void paintBadge(QPainter& painter, QPointF c, double r, const QColor& colour) const;

    Shape shape_;
    int size_;
};

} // namespace lumaro
