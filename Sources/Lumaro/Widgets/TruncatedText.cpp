// Laying out wrapped plain text into a box and cutting it at the tail.
#include "Widgets/TruncatedText.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace lumaro {

TruncatedText::TruncatedText(const QString& text, int lineSpacing, QWidget* parent)
    : QWidget(parent), text_(text), lineSpacing_(lineSpacing) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QTextOption TruncatedText::option() const {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // A tab moves on to the next stop of four blanks, as in most editors.
    option.setTabStopDistance(fontMetrics().horizontalAdvance(QLatin1Char(' ')) * 4);
    return option;
}

std::vector<TruncatedText::Line> TruncatedText::lines() const {
    const QFontMetrics metrics = fontMetrics();
    const QRect area = contentsRect();
    const int width = std::max(1, area.width());
    std::vector<Line> lines;
    int top = area.top();
    bool more = false;
    // Each paragraph wraps on its own; lines go in until the next would leave the box.
    const QStringList paragraphs =
        text_.split(QRegularExpression(QStringLiteral("\r\n|[\n\r\u0085\u2028\u2029]")));
    for (qsizetype p = 0; p < paragraphs.size() && !more; ++p) {
        QTextLayout layout(paragraphs[p], font());
        layout.setTextOption(option());
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            const int height = std::max(metrics.height(), static_cast<int>(std::ceil(line.height())));
            if (top + height > area.bottom() + 1) {
                more = true;
                break;
            }
            lines.push_back({paragraphs[p].mid(line.textStart(), line.textLength()),
                             QRect(area.left(), top, width, height)});
            top += height + lineSpacing_;
        }
        layout.endLayout();
    }
    if (more && !lines.empty())
        lines.back().text = metrics.elidedText(lines.back().text + QChar(0x2026), Qt::ElideRight, width);
    return lines;
}

QStringList TruncatedText::shownLines() const {
    QStringList texts;
    for (const Line& line : lines())
        texts.append(line.text);
    return texts;
}

QList<QRect> TruncatedText::lineBoxes() const {
    QList<QRect> boxes;
    for (const Line& line : lines())
        boxes.append(line.box);
    return boxes;
}

void TruncatedText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    for (const Line& line : lines()) {
        // Laid out again on its own, so that tabs and fallback fonts draw as they were measured.
        QTextLayout layout(line.text, font());
        QTextOption single = option();
        single.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(single);
        layout.beginLayout();
        QTextLine drawn = layout.createLine();
        if (drawn.isValid())
            drawn.setLineWidth(line.box.width());
        layout.endLayout();
        layout.draw(&painter, line.box.topLeft());
    }
}

} // namespace lumaro
