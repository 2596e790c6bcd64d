// The small pieces both setup views build their pages from: wrapped plain-text labels and retired pages.
#pragma once

#include <QString>

class QHBoxLayout;
class QLabel;
class QLayout;
class QWidget;

namespace lumaro {

struct SetupWidgets {
    /// A label that never interprets markup: app names, paths and states come from outside.
    static QLabel* plain(const QString& value, QWidget* parent, bool wrap = false);
    /// `row` as it is when its widgets fit in `width`; otherwise they flow onto as many rows as they need,
    /// the first leading-aligned and the others trailing-aligned, so that a large font never cuts them.
    static QLayout* flow(QHBoxLayout* row, int width);
    /// Takes a page out of its layout and deletes it once the event being handled is over: a control on it
    /// may be handling the click that changed the model.
    static void retire(QWidget* page);
};

} // namespace lumaro
