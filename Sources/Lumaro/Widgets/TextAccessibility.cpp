// How the drawn texts of the shared widgets (a cut title, a truncated text) appear to assistive technology.
#include "Widgets/TextAccessibility.h"

#include "Widgets/DecoratedNode.h"
#include "Widgets/ElidedLabel.h"
#include "Widgets/TruncatedText.h"

#include <QAccessibleWidget>

namespace lumaro {

namespace {

/// A text drawn by the widget itself: Qt knows nothing of it, so the node carries it.
class TextNode : public QAccessibleWidget {
public:
    TextNode(QWidget* widget, QString text)
        : QAccessibleWidget(widget, QAccessible::StaticText), text_(text) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return text_;
        return QAccessibleWidget::text(kind);
    }

private:
    QString text_;
};

QAccessibleInterface* create(const QString& className, QObject* object) {
    if (className == QLatin1String("lumaro::ElidedLabel")) {
        auto* label = static_cast<ElidedLabel*>(object);
        return new TextNode(label, label->text());
    }
    if (className == QLatin1String("lumaro::TruncatedText")) {
        auto* text = static_cast<TruncatedText*>(object);
        return new TextNode(text, text->text());
    }
    return nullptr;
}

} // namespace

void TextAccessibility::install() {
    DecoratedNode::install();
    QAccessible::installFactory(create);
}

} // namespace lumaro
