// Text from outside shown as it is: plain labels, escaped tooltips, entries without shortcut marks.
#include "Widgets/PlainText.h"

#include <QLabel>

namespace lumaro {

QLabel* PlainText::label(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QString PlainText::toolTip(const QString& text) {
    if (text.isEmpty())
        return {};
    // A CR would break the line once more after its LF.
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(u'\r', u'\n');
    // Always markup, so Qt never guesses: what the text holds is escaped and shown as characters.
    return QStringLiteral("<p style='white-space:pre-wrap'>") + lines.toHtmlEscaped() +
           QStringLiteral("</p>");
}

QString PlainText::entry(const QString& text) {
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue; // a CRLF is one break
        if (c == u'&')
            out += QStringLiteral("&&");
        else if (c == u'\n' || c == u'\r' || c == u'\t' || c == u'\v' || c == u'\f' ||
                 c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            out += u' ';
        else
            out += c;
    }
    return out;
}

} // namespace lumaro
