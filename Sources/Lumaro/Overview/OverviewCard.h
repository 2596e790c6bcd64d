// A rounded panel of the overview (a column, the search field, the access line), one group to readers.
#pragma once

#include <QColor>
#include <QFrame>

namespace lumaro {

class OverviewCard : public QFrame {
    Q_OBJECT
public:
    explicit OverviewCard(QWidget* parent = nullptr) : QFrame(parent) {}

    /// The fill, the border (none at width 0) and the corner radius.
    void setLook(const QColor& fill, const QColor& border, qreal borderWidth, qreal radius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_ = Qt::transparent;
    QColor border_ = Qt::transparent;
    qreal borderWidth_ = 0;
    qreal radius_ = 0;
};

} // namespace lumaro
