// One line of plain text, cut at the end with an ellipsis when it does not fit.
#pragma once

#include <QString>
#include <QWidget>

namespace lumaro {

class ElidedLabel : public QWidget {
    Q_OBJECT

public:
    /// `text` is drawn as it is: never read as markup.
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(const QString& text);
    /// Where the ellipsis goes; at the end unless set.
    void setElideMode(Qt::TextElideMode mode) { mode_ = mode, update(); }
    /// What is drawn at the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    Qt::TextElideMode mode_ = Qt::ElideRight;
};

} // namespace lumaro
