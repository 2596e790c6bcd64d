// The small pieces both setup views build their rows from: plain-text labels, fonts, dividers and colours.
#pragma once

#include <QFont>
#include <QString>

class QColor;
class QFrame;
class QLabel;
class QWidget;

namespace lumaro {

struct SetupWidgets {
    /// A label that never interprets markup: app names, paths and states come from outside.
    static QLabel* plain(const QString& value, QWidget* parent, bool wrap = false);
    /// `font` at `weight`, its point size times `scale`.
    static QFont sized(QFont font, QFont::Weight weight, qreal scale = 1.0);
    /// A sunken line between rows.
    static QFrame* divider(QWidget* parent);
    /// A style sheet that gives text `colour`.
    static QString colourSheet(const QColor& colour);
    /// Takes a page out of its layout and deletes it once the event being handled is over: a control on it
    /// may be handling the click that changed the model.
    static void retire(QWidget* page);
};

} // namespace lumaro
