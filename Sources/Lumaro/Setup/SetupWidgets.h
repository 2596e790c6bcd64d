// The small pieces both setup views build their pages from: wrapped plain-text labels and retired pages.
#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace lumaro {

struct SetupWidgets {
    /// A label that never interprets markup: app names, paths and states come from outside.
    static QLabel* plain(const QString& value, QWidget* parent, bool wrap = false);
    /// Takes a page out of its layout and deletes it once the event being handled is over: a control on it
    /// may be handling the click that changed the model.
    static void retire(QWidget* page);
};

} // namespace lumaro
