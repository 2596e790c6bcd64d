// A container's node for assistive technology that leaves out the drawn symbols and dividers inside it.
#include "Widgets/DecoratedNode.h"

#include "Widgets/AccessibleParts.h"
#include "Widgets/LineSymbol.h"

#include <QFrame>

namespace lumaro {

namespace {

// Gives a plain container a node whose children leave out decoration. The factory uses that node
// only where a direct child is decoration, and leaves other widgets to Qt. The count, the lookup
// and the index all go through parts(), so they share one numbering, and decoration() is the
// single test behind both the factory and that list.
bool holdsDecoration(const QWidget* widget) {
    for (QObject* object : widget->children())
        if (object->isWidgetType() && DecoratedNode::decoration(static_cast<QWidget*>(object)))
            return true;
    return false;
}

QAccessibleInterface* create(const QString& className, QObject* object) {
    if (className != QLatin1String("QWidget") || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    // The children present when Qt asks decide this. Windows are left to the factory in
    // AccessibleParts.
    if (widget->metaObject() != &QWidget::staticMetaObject || widget->isWindow() || !holdsDecoration(widget))
        return nullptr;
    return new DecoratedNode(widget, QAccessible::Client);
}

} // namespace

DecoratedNode::DecoratedNode(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

void DecoratedNode::install() {
    QAccessible::installFactory(create);
}

bool DecoratedNode::decoration(const QWidget* widget) {
    if (qobject_cast<const LineSymbol*>(widget) || AccessibleParts::isDecorative(widget))
        return true;
    const auto* frame = qobject_cast<const QFrame*>(widget);
    // Only a bare QFrame counts, since labels and other widgets derive from it.
    return frame && frame->metaObject() == &QFrame::staticMetaObject &&
           (frame->frameShape() == QFrame::HLine || frame->frameShape() == QFrame::VLine);
}

int DecoratedNode::childCount() const {
    return static_cast<int>(parts().size());
}

QAccessibleInterface* DecoratedNode::child(int index) const {
    const QWidgetList list = parts();
    if (index < 0 || index >= list.size())
        return nullptr;
    return QAccessible::queryAccessibleInterface(list.at(index));
}

int DecoratedNode::indexOfChild(const QAccessibleInterface* child) const {
    if (!child || !child->object() || !child->object()->isWidgetType())
        return -1;
    // Decoration, or a widget from elsewhere, is not in the list and gives -1.
    return static_cast<int>(parts().indexOf(static_cast<QWidget*>(child->object())));
}

// Built afresh on each call, so it follows children as they are added, removed or marked.
QWidgetList DecoratedNode::parts() const {
    QWidgetList list;
    for (QObject* object : widget()->children()) {
        // Children that are not widgets, such as layouts, give null here and are passed over.
        auto* part = qobject_cast<QWidget*>(object);
        if (part && !part->isWindow() && !decoration(part))
            list.append(part);
    }
    return list;
}

} // namespace lumaro
