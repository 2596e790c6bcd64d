// Keeps the keyboard focus on the same control when a view replaces its page with a new one.
#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace lumaro {

/// A control's place is the object names from it up to its page. When the new page has no control at
/// that place that can take the focus (a Connect button that became Disconnect, or one disabled while a
/// run lasts), the first one in the same row takes it, else the next one on the page; the place is kept,
/// so the control gets the focus back once it can take it, unless the user has moved on meanwhile.
class FocusKeeper {
public:
    /// Before `page` goes: notes where its window's focus is on it, if there.
    void leave(const QWidget* page);
    /// Once the new `page` is in place: gives the noted control, or the nearest one, the focus.
    void enter(QWidget* page);

private:
    QStringList wanted;
    /// The control given the focus in place of the wanted one.
    QPointer<QWidget> standIn;
};

} // namespace lumaro
