// Laying out wrapped plain text into a box and cutting it at the tail.
#include "Widgets/TruncatedText.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>

namespace lumaro {

TruncatedText::TruncatedText(const QString& text, int lineSpacing, QWidget* parent)
    : QWidget(parent), text_(text), lineSpacing_(lineSpacing) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QStringList TruncatedText::shownLines() const {
    const QFontMetrics metrics = fontMetrics();
    const int width = std::max(1, contentsRect().width());
    const int height = contentsRect().height();
    const int step = metrics.height() + lineSpacing_;
    QStringList lines;
    int top = 0;
    bool more = false;
    // Each paragraph wraps on its own; lines go in until the next would leave the box.
    const QStringList paragraphs =
        text_.split(QRegularExpression(QStringLiteral("\r\n|[\n\r\u0085\u2028\u2029]")));
    for (qsizetype p = 0; p < paragraphs.size() && !more; ++p) {
        QTextLayout layout(paragraphs[p], font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            if (top + metrics.height() > height) {
                more = true;
                break;
            }
            lines.append(paragraphs[p].mid(line.textStart(), line.textLength()));
            top += step;
        }
        layout.endLayout();
    }
    if (more && !lines.isEmpty())
        lines.back() = metrics.elidedText(lines.back() + QChar(0x2026), Qt::ElideRight, width);
    return lines;
}

void TruncatedText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QRect box = contentsRect();
    const int step = fontMetrics().height() + lineSpacing_;
    int top = box.top();
    for (const QString& line : shownLines()) {
        painter.drawText(QRect(box.left(), top, box.width(), fontMetrics().height()),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line);
        top += step;
    }
}

} // namespace lumaro
