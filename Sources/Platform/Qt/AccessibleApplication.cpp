// The application's node on the accessibility bus: its windows, the popovers among them.
#include "Qt/AccessibleApplication.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

namespace lumaro {

namespace {

// Replaces Qt's accessibility node for the application with one that also lists marked popups. A
// factory supplies the node, and a dynamic property set on the popup widget marks it. The child
// count, index and lookup are each answered from a freshly built window list, so an index holds
// only until windows open, close or change visibility.
constexpr const char* marker = "lumaroAccessiblePopup";

QAccessibleInterface* create(const QString& className, QObject* object) {
    if (object == qApp && className == QLatin1String("QApplication"))
        return new AccessibleApplication;
    // Null leaves the object to the other factories and Qt's own handling.
    return nullptr;
}

QObjectList windows() {
    QObjectList list;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->type() == Qt::Desktop)
            continue;
        QAccessibleInterface* root = window->accessibleRoot();
        if (!root || !root->object())
            continue;
        // A popup counts only while visible and marked; other window types are listed even when
        // hidden.
        if (window->type() == Qt::Popup &&
            !(window->isVisible() && root->object()->property(marker).toBool()))
            continue;
        list.append(root->object());
    }
    return list;
}

} // namespace

void AccessibleApplication::install() {
    QAccessible::installFactory(create);
    if (!qApp)
        return;
    // The bus may have asked for the application's node before: drop Qt's own so ours takes its place.
    QAccessibleInterface* current = QAccessible::queryAccessibleInterface(qApp);
    // The factory is already installed, so the next query after this deletion builds our node.
    if (current && !dynamic_cast<AccessibleApplication*>(current))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(current));
}

void AccessibleApplication::include(QWidget* popup) {
    popup->setProperty(marker, true);
}

int AccessibleApplication::childCount() const {
    return static_cast<int>(windows().size());
}

int AccessibleApplication::indexOfChild(const QAccessibleInterface* child) const {
    return child ? static_cast<int>(windows().indexOf(child->object())) : -1;
}

QAccessibleInterface* AccessibleApplication::child(int index) const {
    const QObjectList list = windows();
    if (index < 0 || index >= list.size())
        return nullptr;
    return QAccessible::queryAccessibleInterface(list.at(index));
}

} // namespace lumaro
