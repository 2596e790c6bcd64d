// The overview's accessible nodes.
#include "Overview/OverviewAccessibility.h"

#include "Overview/ChooseButton.h"
#include "Overview/Overview.h"
#include "Overview/OverviewHeading.h"
#include "Overview/OverviewWindow.h"
#include "Overview/WindowRow.h"
#include "Widgets/DecoratedNode.h"
#include "Widgets/TextAccessibility.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QMenu>
#include <QToolButton>

namespace lumaro {

namespace {

/// A picture that says nothing the columns do not say in words.
class HiddenNode : public QAccessibleWidget {
public:
    // NoRole on its own would still leave a node for the widget, so state() marks it invisible and
    // the child methods report it as empty.
    explicit HiddenNode(QWidget* widget) : QAccessibleWidget(widget, QAccessible::NoRole) {}
    QAccessible::State state() const override {
        // Starts from the widget's real state and adds the flag, so the node counts as invisible
        // even while the widget is on screen.
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        return s;
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
};

/// A window row: its name carries the texts, so only its buttons are children, and the move menu while it
/// is open (a popup is no child of the application's node).
class RowNode : public QAccessibleWidget {
public:
    explicit RowNode(WindowRow* row) : QAccessibleWidget(row, QAccessible::ListItem) {}

    // The parts are collected afresh on each call, so an index holds only until the menu opens or
    // closes. With one button and its menu open the count is 2 and the menu is at index 1; once
    // the menu closes the count is 1 and child(1) is null.
    int childCount() const override { return static_cast<int>(parts().size()); }
    QAccessibleInterface* child(int index) const override {
        const auto list = parts();
        if (index < 0 || index >= list.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(list.at(index));
    }
    // A node's object can be gone or not be a widget, so both are ruled out before the cast; a
    // widget that is not among the parts also gives -1.
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child || !child->object() || !child->object()->isWidgetType())
            return -1;
        return static_cast<int>(parts().indexOf(static_cast<QWidget*>(child->object())));
    }

private:
    // Buttons come first and the open menu last, so opening it does not shift the buttons'
    // indices. Other child widgets are left out.
    QWidgetList parts() const {
        QWidgetList list;
        for (QAbstractButton* b :
             widget()->findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly))
            list.append(b);
        // The pointer starts as null, so it is tested first. The menu is looked for under the
        // button rather than the row, and a closed menu can remain its child, hence the visibility
        // test.
        if (QToolButton* move = static_cast<WindowRow*>(widget())->move)
            for (QMenu* menu : move->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
                if (menu->isVisible())
                    list.append(menu);
        return list;
    }
};

/// A column's choose button: pressed as clicked, selected on the AI display, nothing to toggle.
class ChooseNode : public QAccessibleWidget {
public:
    explicit ChooseNode(ChooseButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    // Being chosen is reported as selected; the check flags are cleared so that no reader
    // announces a toggle.
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.selected = button()->chosen();
        s.checkable = false;
        s.checked = false;
        return s;
    }
    // Uses the same enabled test as doAction(), so a disabled button offers no action and ignores
    // one requested anyway.
    QStringList actionNames() const override {
        return widget()->isEnabled() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override {
        // click() emits the button's signals as a pointer click does, so both take the same path.
        // Any other action name is ignored.
        if (name == pressAction() && widget()->isEnabled())
            button()->click();
    }

private:
    ChooseButton* button() const { return static_cast<ChooseButton*>(widget()); }
};

/// The window's title, read as its heading.
class HeadingNode : public QAccessibleWidget {
public:
    explicit HeadingNode(OverviewHeading* heading) : QAccessibleWidget(heading, QAccessible::Heading) {}

    QString text(QAccessible::Text kind) const override {
        // An accessible name set on the widget wins; without one the label's own text becomes the
        // name. Other kinds of text come from the base class.
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<OverviewHeading*>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
};

/// The overview: its parts, and the other-entries popup while it shows, a window of its own to Qt.
class OverviewNode : public DecoratedNode {
public:
    explicit OverviewNode(Overview* view) : DecoratedNode(view, QAccessible::Pane) {}

    // The popup is appended after the base class's children: with 5 of those, it has index 5 and
    // the count is 6. child() and indexOfChild() must keep to the same numbering.
    int childCount() const override { return DecoratedNode::childCount() + (popup() ? 1 : 0); }
    QAccessibleInterface* child(int index) const override {
        // Compares with the base class's count, since this class's own count already includes the
        // popup.
        if (popup() && index == DecoratedNode::childCount())
            return QAccessible::queryAccessibleInterface(popup());
        return DecoratedNode::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child && popup() && child->object() == popup())
            return DecoratedNode::childCount();
        return DecoratedNode::indexOfChild(child);
    }

private:
    QWidget* popup() const { return static_cast<Overview*>(widget())->extraPopup(); }
};

// Qt calls this with the object's class name and then its base classes' names until a factory
// returns a node, and it owns the node returned. The casts rely on the name matching the class,
// which needs Q_OBJECT in each of them.
QAccessibleInterface* create(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String("lumaro::DisplayMap"))
        return new HiddenNode(widget);
    if (className == QLatin1String("lumaro::WindowRow"))
        return new RowNode(static_cast<WindowRow*>(widget));
    if (className == QLatin1String("lumaro::Overview"))
        return new OverviewNode(static_cast<Overview*>(widget));
    if (className == QLatin1String("lumaro::ChooseButton"))
        return new ChooseNode(static_cast<ChooseButton*>(widget));
    if (className == QLatin1String("lumaro::OverviewWindow"))
        return new QAccessibleWidget(widget, QAccessible::Window);
    // By name: plain widgets of the view that say more than their class.
    if (className == QLatin1String("lumaro::OverviewHeading"))
        return new HeadingNode(static_cast<OverviewHeading*>(widget));
    // The name "QWidget" also comes up for subclasses that got no node under their own name, so
    // the object name decides. Renaming the list would lose its role.
    if (className == QLatin1String("QWidget") && widget->objectName() == QLatin1String("rowList"))
        return new QAccessibleWidget(widget, QAccessible::List);
    if (className == QLatin1String("QFrame") && widget->objectName() == QLatin1String("otherPopup"))
        return new DecoratedNode(widget, QAccessible::Dialog);
    if (className == QLatin1String("lumaro::OverviewCard"))
        return new DecoratedNode(widget, QAccessible::Grouping);
    // Null lets Qt go on to other factories and base classes.
    return nullptr;
}

} // namespace

void OverviewAccessibility::install() {
    TextAccessibility::install();
    // Qt ignores a factory it already holds, so a repeated call adds no second one.
    QAccessible::installFactory(create);
}

} // namespace lumaro
