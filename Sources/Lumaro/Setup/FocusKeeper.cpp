// Keeps the keyboard focus on the same control when a view replaces its page with a new one.
#include "Setup/FocusKeeper.h"

namespace lumaro {

namespace {

/// Crosses window borders too: the picker's popup list belongs to the picker.
bool inside(const QWidget* widget, const QWidget* page) {
    for (; widget; widget = widget->parentWidget())
        if (widget == page)
            return true;
    return false;
}

QStringList place(const QWidget* widget, const QWidget* page) {
    QStringList names;
    for (; widget && widget != page; widget = widget->parentWidget())
        if (!widget->objectName().isEmpty())
            names.append(widget->objectName());
    return names;
}

bool takesFocus(const QWidget* widget) {
    return widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) && !widget->isHidden() &&
           !widget->isWindow();
}

/// The first control at or after `from` (in reading order) that takes the focus, within `scope`.
QWidget* firstFrom(const QList<QWidget*>& order, qsizetype from, const QWidget* scope) {
    for (qsizetype i = from; i < order.size(); ++i)
        if (inside(order[i], scope) && takesFocus(order[i]))
            return order[i];
    return nullptr;
}

} // namespace

void FocusKeeper::leave(const QWidget* page) {
    QWidget* focus = page ? page->window()->focusWidget() : nullptr;
    if (!focus || !inside(focus, page)) {
        wanted.clear();
        return;
    }
    if (focus != standIn.data() || wanted.isEmpty())
        wanted = place(focus, page);
}

void FocusKeeper::enter(QWidget* page) {
    standIn = nullptr;
    if (wanted.isEmpty())
        return;
    const QList<QWidget*> order = page->findChildren<QWidget*>();
    // The deepest part of the place that the new page still has, and where it stands in reading order.
    for (qsizetype depth = 0; depth < wanted.size(); ++depth) {
        const QStringList part = wanted.mid(depth);
        for (qsizetype i = 0; i < order.size(); ++i) {
            if (place(order[i], page) != part)
                continue;
            // The same control, or the one that replaced it in its row.
            if (QWidget* target = firstFrom(order, i, order[i])) {
                target->setFocus(Qt::OtherFocusReason);
                wanted.clear();
                return;
            }
            QWidget* target = firstFrom(order, i, page);
            if (!target)
                target = firstFrom(order, 0, page);
            if (target) {
                target->setFocus(Qt::OtherFocusReason);
                standIn = target;
            }
            return;
        }
    }
    // Another page: its first control.
    if (QWidget* target = firstFrom(order, 0, page))
        target->setFocus(Qt::OtherFocusReason);
    wanted.clear();
}

} // namespace lumaro
