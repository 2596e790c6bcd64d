// How the display picker's list appears to assistive technology: entries that report whether they can be
// chosen and are chosen through their action.
#include "Setup/PickerAccessibility.h"

#include "Setup/PickerList.h"

#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QPointer>

#include <map>

namespace lumaro {

namespace {

// Presents the picker's list to assistive technology as a list node with one child node per model
// row. Qt reaches the list node through the factory function at the end; the list node creates
// entry nodes on first request and keeps their ids, so a row keeps its node. An entry node stores
// just the list and a row number and reads text, geometry and state from view and model on each
// call. A press runs through doAction() into PickerList::choose().
class EntryNode : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    EntryNode(PickerList* list, int row) : list(list), row(row) {}

    // Turns false once the list is gone or the model has shrunk: with 3 rows, a node for row 3 is
    // invalid. index() and choosable() use list and model unchecked, so this has to be tested
    // before them.
    bool isValid() const override { return list && list->model() && row < list->model()->rowCount(); }
    // An entry is no QObject, so it is found through its registered id instead.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list ? list->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(list); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name && isValid() ? index().data(Qt::DisplayRole).toString() : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid())
            return {};
        // visualRect() answers in viewport coordinates, so the mapping to the screen starts from
        // the viewport, not from the list itself.
        const QRect area = list->visualRect(index());
        return {list->viewport()->mapToGlobal(area.topLeft()), area.size()};
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid())
            return s;
        const bool usable = choosable();
        s.disabled = !usable;
        s.selectable = usable;
        s.focusable = usable;
        s.selected = list->currentIndex() == index();
        // The keyboard focus sits on the list widget; its current entry counts as focused only
        // while the list has it.
        s.focused = s.selected && list->hasFocus();
        s.invisible = !list->isVisible();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast must come before the conversion to void*: the action interface is the second
        // base, at another address than the object's start.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override {
        return isValid() && choosable() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override {
        if (name == pressAction() && isValid())
            list->choose(row);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QModelIndex index() const { return list->model()->index(row, 0); }
    bool choosable() const { return index().flags() & Qt::ItemIsEnabled; }

    QPointer<PickerList> list;
    const int row;
};

class ListNode : public QAccessibleWidget {
public:
    explicit ListNode(PickerList* list) : QAccessibleWidget(list, QAccessible::List) {}
    // Registration hands the entry nodes to Qt's cache, so they are deleted by id here or they
    // would outlive the list node.
    ~ListNode() override {
        for (const auto& [row, id] : entries)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override {
        const QAbstractItemModel* model = list()->model();
        return model ? model->rowCount() : 0;
    }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount())
            return nullptr;
        auto found = entries.find(index);
        if (found == entries.end())
            found =
                entries.emplace(index, QAccessible::registerAccessibleInterface(new EntryNode(list(), index)))
                    .first;
        return QAccessible::accessibleInterface(found->second);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // Searches only nodes already handed out, as a row without one has no interface to
        // compare.
        for (const auto& [row, id] : entries)
            if (QAccessible::accessibleInterface(id) == child)
                return row;
        return -1;
    }
    QAccessibleInterface* focusChild() const override {
        // Without a current entry the row is -1, which child() answers with null.
        return list()->hasFocus() ? child(list()->currentIndex().row()) : nullptr;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QModelIndex at = list()->indexAt(list()->viewport()->mapFromGlobal(QPoint(x, y)));
        return at.isValid() ? child(at.row()) : nullptr;
    }

private:
    PickerList* list() const { return static_cast<PickerList*>(widget()); }

    mutable std::map<int, QAccessible::Id> entries;
};

QAccessibleInterface* create(const QString& className, QObject* object) {
    // The class name Qt passes includes the namespace; the match is what makes the static_cast
    // valid.
    if (className == QLatin1String("lumaro::PickerList"))
        return new ListNode(static_cast<PickerList*>(object));
    return nullptr;
}

} // namespace

void PickerAccessibility::install() {
    QAccessible::installFactory(create);
}

} // namespace lumaro
