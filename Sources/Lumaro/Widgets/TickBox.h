// A checkbox whose ticked square carries a check mark, drawn over the style's filled indicator.
#pragma once

#include <QCheckBox>

namespace lumaro {

class TickBox : public QCheckBox {
    Q_OBJECT

public:
    explicit TickBox(QWidget* parent = nullptr);
    /// The square the style draws the indicator in.
    QRect indicator() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace lumaro
