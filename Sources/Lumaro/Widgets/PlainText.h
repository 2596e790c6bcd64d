// Text from outside (titles, app and display names, paths, program output) shown as it is, in any widget.
#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace lumaro {

struct PlainText {
    /// A label that never reads its text as markup.
    static QLabel* label(const QString& text, QWidget* parent);
    /// A tooltip that shows `text` literally. Qt reads a tooltip that looks like markup as rich text (and
    /// loads the images it names, a named pipe included), so the text goes escaped into a paragraph that
    /// keeps its spaces and line breaks (CR LF and CR break once). Empty stays empty: no tooltip.
    static QString toolTip(const QString& text);
    /// The text of a menu entry or a button: "&" doubled so that it marks no shortcut key, line breaks and
    /// tabs (a tab starts a menu's shortcut column) as spaces.
    static QString entry(const QString& text);
};

} // namespace lumaro
