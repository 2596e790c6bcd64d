// The status menu's headline and detail, one element for assistive technology.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace lumaro {

class StatusStack : public QWidget {
    Q_OBJECT
public:
    /// Both texts are shown as plain text; the accessible name is "headline, detail".
    StatusStack(const QString& headline, const QString& detail, const QColor& muted,
                QWidget* parent = nullptr);
};

} // namespace lumaro
