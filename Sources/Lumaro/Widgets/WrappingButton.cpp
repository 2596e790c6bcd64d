// Breaking a button's label to its width.
#include "Widgets/WrappingButton.h"

#include <QFontMetrics>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QStringList>

namespace lumaro {

WrappingButton::WrappingButton(int padding, QWidget* parent) : QPushButton(parent), padding_(padding) {}

QStringList WrappingButton::broken(const QString& label, const QFontMetrics& metrics, int room) {
    QStringList lines{QString()};
    for (const QString& word : label.split(' ')) {
        const QString longer = lines.back().isEmpty() ? word : lines.back() + ' ' + word;
        if (!lines.back().isEmpty() && metrics.horizontalAdvance(longer) > room)
            lines.append(word);
        else
            lines.back() = longer;
    }
    return lines;
}

void WrappingButton::setSymbol(const QIcon& symbol, QSize size, int gap) {
    // The style keeps only a few pixels between symbol and text: the gap is part of the picture.
    QIcon spaced;
    for (const qreal ratio : {1.0, 2.0}) {
        QPixmap picture(QSize(size.width() + gap, size.height()) * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        symbol.paint(&painter, QRect(QPoint(), size));
        painter.end();
        spaced.addPixmap(picture);
    }
    setIcon(spaced);
    setIconSize(QSize(size.width() + gap, size.height()));
    wrap();
}

void WrappingButton::setLabel(const QString& label) {
    label_ = label;
    setText(label);
    wrap();
}

void WrappingButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    wrap();
}

void WrappingButton::wrap() {
    // The room beside the symbol, less the padding on both sides.
    const int room = width() - (icon().isNull() ? 0 : iconSize().width() + 4) - 2 * padding_;
    // Until a layout has given it a width, the button has only a default one to break the label for.
    const QString shown =
        testAttribute(Qt::WA_Resized) ? broken(label_, QFontMetrics(font()), room).join('\n') : label_;
    if (shown != text()) {
        setText(shown);
        updateGeometry();
    }
}

} // namespace lumaro
