// How the status menu appears to assistive technology: rows as single buttons, the status as one text.
#include "Menu/MenuAccessibility.h"

#include "Menu/DisplayRow.h"
#include "Menu/LineSymbol.h"
#include "Menu/MenuView.h"
#include "Menu/StatusStack.h"

#include <QAccessibleWidget>
#include <QFrame>

namespace lumaro {

namespace {

/// A widget shown as one node: its parts are drawn inside it and have no node of their own.
class Leaf : public QAccessibleWidget {
public:
    Leaf(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name)
            return widget()->accessibleName();
        return QAccessibleWidget::text(kind);
    }
};

class RowNode : public Leaf {
public:
    explicit RowNode(DisplayRow* row) : Leaf(row, QAccessible::Button) {}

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
    void doAction(const QString& name) override {
        if (name == pressAction()) {
            if (widget()->isEnabled())
                static_cast<DisplayRow*>(widget())->click();
            return;
        }
        Leaf::doAction(name);
    }
};

bool decoration(const QWidget* widget) {
    if (qobject_cast<const LineSymbol*>(widget))
        return true;
    const auto* frame = qobject_cast<const QFrame*>(widget);
    return frame && frame->metaObject() == &QFrame::staticMetaObject && frame->frameShape() == QFrame::HLine;
}

/// The menu's own node: its controls and texts, without the drawn symbols and dividers.
class ViewNode : public QAccessibleWidget {
public:
    explicit ViewNode(MenuView* view) : QAccessibleWidget(view, QAccessible::Pane) {}

    int childCount() const override { return static_cast<int>(parts().size()); }
    QAccessibleInterface* child(int index) const override {
        const QWidgetList list = parts();
        if (index < 0 || index >= list.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(list.at(index));
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child || !child->object() || !child->object()->isWidgetType())
            return -1;
        return static_cast<int>(parts().indexOf(static_cast<QWidget*>(child->object())));
    }

private:
    QWidgetList parts() const {
        QWidgetList list;
        for (QObject* object : widget()->children()) {
            auto* part = qobject_cast<QWidget*>(object);
            if (part && !part->isWindow() && !decoration(part))
                list.append(part);
        }
        return list;
    }
};

QAccessibleInterface* create(const QString& className, QObject* object) {
    if (className == QLatin1String("lumaro::DisplayRow"))
        return new RowNode(static_cast<DisplayRow*>(object));
    if (className == QLatin1String("lumaro::StatusStack"))
        return new Leaf(static_cast<StatusStack*>(object), QAccessible::StaticText);
    if (className == QLatin1String("lumaro::MenuView"))
        return new ViewNode(static_cast<MenuView*>(object));
    return nullptr;
}

} // namespace

void MenuAccessibility::install() {
    QAccessible::installFactory(create);
}

} // namespace lumaro
