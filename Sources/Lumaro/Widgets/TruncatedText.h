// Wrapped plain text that ends with an ellipsis where it stops fitting.
#pragma once

#include <QString>
#include <QStringList>
#include <QTextOption>
#include <QWidget>

#include <vector>

namespace lumaro {

class TruncatedText : public QWidget {
    Q_OBJECT

public:
    /// `text` is laid out as it is, never read as markup; `lineSpacing` is added between lines.
    TruncatedText(const QString& text, int lineSpacing, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    /// The lines drawn within the current size, the last one cut with an ellipsis when text is left over.
    QStringList shownLines() const;
    /// Each shown line's box: as high as the fonts that draw it (a fallback font's glyphs reach further
    /// than the widget's own), the lines `lineSpacing` apart.
    QList<QRect> lineBoxes() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Line {
        QString text;
        QRect box;
    };
    std::vector<Line> lines() const;
    QTextOption option() const;

    QString text_;
    int lineSpacing_;
};

} // namespace lumaro
