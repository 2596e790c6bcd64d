// The overview's accessible nodes.
#include "Overview/OverviewAccessibility.h"

#include "Overview/Overview.h"
#include "Overview/WindowRow.h"
#include "Widgets/DecoratedNode.h"
#include "Widgets/TextAccessibility.h"

#include <QAbstractButton>
#include <QAccessibleWidget>

namespace lumaro {

namespace {

/// A picture that says nothing the columns do not say in words.
class HiddenNode : public QAccessibleWidget {
public:
    explicit HiddenNode(QWidget* widget) : QAccessibleWidget(widget, QAccessible::NoRole) {}
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        return s;
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
};

/// A window row: its name carries the texts, so only its buttons are children.
class RowNode : public QAccessibleWidget {
public:
    explicit RowNode(QWidget* widget) : QAccessibleWidget(widget, QAccessible::ListItem) {}

    int childCount() const override { return static_cast<int>(buttons().size()); }
    QAccessibleInterface* child(int index) const override {
        const auto list = buttons();
        if (index < 0 || index >= list.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(list.at(index));
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child || !child->object())
            return -1;
        return static_cast<int>(buttons().indexOf(qobject_cast<QAbstractButton*>(child->object())));
    }

private:
    QList<QAbstractButton*> buttons() const {
        return widget()->findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
    }
};

QAccessibleInterface* create(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String("lumaro::DisplayMap"))
        return new HiddenNode(widget);
    if (className == QLatin1String("lumaro::WindowRow"))
        return new RowNode(widget);
    if (className == QLatin1String("lumaro::Overview"))
        return new DecoratedNode(widget, QAccessible::Pane);
    if (className == QLatin1String("lumaro::OverviewCard"))
        return new DecoratedNode(widget, QAccessible::Grouping);
    return nullptr;
}

} // namespace

void OverviewAccessibility::install() {
    TextAccessibility::install();
    QAccessible::installFactory(create);
}

} // namespace lumaro
