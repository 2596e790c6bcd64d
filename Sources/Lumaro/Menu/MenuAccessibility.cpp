// How the status menu appears to assistive technology: rows as single buttons, the status as one text.
#include "Menu/MenuAccessibility.h"

#include "Menu/DisplayRow.h"
#include "Menu/MenuView.h"
#include "Menu/StatusStack.h"
#include "Widgets/AccessibleParts.h"
#include "Widgets/DecoratedNode.h"

#include <QAccessibleWidget>

namespace lumaro {

namespace {

/// A widget shown as one node: its parts are drawn inside it and have no node of their own.
class Leaf : public QAccessibleWidget {
public:
    Leaf(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    // These three overrides must agree: no children, no child at any index, and no index for any
    // widget.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    // The name comes straight from the widget's accessible name, so the widget has to set one;
    // other kinds of text are left to Qt.
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name)
            return widget()->accessibleName();
        return QAccessibleWidget::text(kind);
    }
};

class RowNode : public Leaf {
public:
    explicit RowNode(DisplayRow* row) : Leaf(row, QAccessible::Button) {}

    // Read from the row at each query. Only selected is set here; the other flags come from Qt.
    QAccessible::State state() const override {
        QAccessible::State s = Leaf::state();
        s.selected = static_cast<DisplayRow*>(widget())->chosen();
        return s;
    }
    QStringList actionNames() const override {
        QStringList names = Leaf::actionNames();
        if (widget()->isEnabled())
            names.prepend(pressAction());
        return names;
    }
    // A press on a disabled row is swallowed here and not handed to the base class. On an enabled
    // row click() emits clicked, the same signal a mouse click gives.
    void doAction(const QString& name) override {
        if (name == pressAction()) {
            if (widget()->isEnabled())
                static_cast<DisplayRow*>(widget())->click();
            return;
        }
        Leaf::doAction(name);
    }
};

// The class name is compared with its namespace, as Qt's meta-object reports it, and has to match
// the cast beside it. Returning null lets Qt ask its other factories.
QAccessibleInterface* create(const QString& className, QObject* object) {
    if (className == QLatin1String("lumaro::DisplayRow"))
        return new RowNode(static_cast<DisplayRow*>(object));
    if (className == QLatin1String("lumaro::StatusStack"))
        return new Leaf(static_cast<StatusStack*>(object), QAccessible::StaticText);
    if (className == QLatin1String("lumaro::MenuView"))
        return new DecoratedNode(static_cast<MenuView*>(object), QAccessible::Pane);
    return nullptr;
}

} // namespace

// Qt ignores a factory function that is already installed, so create is registered only once.
void MenuAccessibility::install() {
    AccessibleParts::install();
    DecoratedNode::install();
    QAccessible::installFactory(create);
}

} // namespace lumaro
