// How plain windows, dividers, drawn pictures and mouse-only areas appear to assistive technology.
#include "Widgets/AccessibleParts.h"

#include "Widgets/DecoratedNode.h"
#include "Widgets/MouseArea.h"

#include <QAccessibleWidget>
#include <QFrame>
#include <QVariant>

namespace lumaro {

namespace {

// Decides which accessibility node some kinds of widget get. install() registers create() with Qt,
// which calls it with a class name and an object; null leaves the choice to other factories or to
// Qt. Marking decoration is separate: decorative() stores a property on the widget, and
// isDecorative() reads it back for DecoratedNode when it picks a container's children.
constexpr const char* decorationMark = "lumaroDecoration";

/// A widget read as one text: whatever it draws inside has no node of its own.
class TextLeaf : public QAccessibleWidget {
public:
    explicit TextLeaf(QWidget* widget) : QAccessibleWidget(widget, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name ? widget()->accessibleName() : QAccessibleWidget::text(kind);
    }

    // The count, the lookup and the index have to agree that there are no children.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QStringList actionNames() const override { return {}; }
    void doAction(const QString&) override {}
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.focusable = false;
        return s;
    }
};

bool plainWindow(const QWidget* widget) {
    // The meta-object must be QWidget's own: Qt also tries the names of base classes, so "QWidget"
    // comes up for subclasses too.
    if (widget->metaObject() != &QWidget::staticMetaObject || !widget->isWindow())
        return false;
    // Other window types, such as tooltips and splash screens, keep Qt's own node.
    const Qt::WindowType type = widget->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Popup || type == Qt::Tool;
}

QAccessibleInterface* create(const QString& className, QObject* object) {
    if (!object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String("lumaro::MouseArea"))
        return new TextLeaf(widget);
    if (className == QLatin1String("QWidget") && plainWindow(widget))
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (className == QLatin1String("QFrame") && widget->metaObject() == &QFrame::staticMetaObject) {
        const QFrame::Shape shape = static_cast<QFrame*>(widget)->frameShape();
        if (shape == QFrame::HLine || shape == QFrame::VLine)
            return new QAccessibleWidget(widget, QAccessible::Separator);
    }
    return nullptr;
}

} // namespace

void AccessibleParts::install() {
    // The order of the two factories does not matter for a plain QWidget: this file's takes only
    // windows, DecoratedNode's only widgets that are not windows.
    DecoratedNode::install();
    QAccessible::installFactory(create);
}

void AccessibleParts::decorative(QWidget* widget) {
    widget->setProperty(decorationMark, true);
}

bool AccessibleParts::isDecorative(const QWidget* widget) {
    return widget->property(decorationMark).toBool();
}

} // namespace lumaro
