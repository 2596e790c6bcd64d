// The overview's title: a plain-text label that assistive tools read as the window's heading.
#pragma once

#include <QLabel>

namespace lumaro {

class OverviewHeading : public QLabel {
    Q_OBJECT
public:
    OverviewHeading(const QString& text, QWidget* parent) : QLabel(parent) {
        setTextFormat(Qt::PlainText);
        setText(text);
    }
};

} // namespace lumaro
