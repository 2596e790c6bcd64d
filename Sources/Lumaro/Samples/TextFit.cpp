// Comparing the room each text needs with the room it has.
#include "Samples/TextFit.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QStyle>
#include <QWidget>

#include <optional>

namespace lumaro {

namespace {

std::string describe(const QWidget& widget, const QString& text, const std::string& why) {
    return widget.metaObject()->className() + std::string(" '") + widget.objectName().toStdString() + "' \"" +
           text.left(40).toStdString() + "\": " + why;
}

/// The widest line of `text` in `metrics`.
int widest(const QFontMetrics& metrics, const QString& text) {
    int width = 0;
    for (const QString& line : text.split('\n'))
        width = std::max(width, metrics.horizontalAdvance(line));
    return width;
}

std::optional<std::string> labelCut(const QLabel& label) {
    const QString text = label.text();
    if (text.isEmpty())
        return std::nullopt;
    const QRect room =
        label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(), -label.margin());
    if (label.wordWrap()) {
        const int needed = label.heightForWidth(label.width());
        if (needed > label.height())
            return describe(label, text,
                            "wraps to " + std::to_string(needed) + " high in " +
                                std::to_string(label.height()));
        return std::nullopt;
    }
    const int needed = widest(label.fontMetrics(), text);
    if (needed > room.width())
        return describe(label, text,
                        "needs " + std::to_string(needed) + " wide, has " + std::to_string(room.width()));
    if (label.fontMetrics().height() * text.count('\n') + label.fontMetrics().height() > room.height() + 1)
        return describe(label, text, "lower than its line");
    return std::nullopt;
}

/// A button's text needs its lines, its symbol and a little margin on each side.
std::optional<std::string> buttonCut(const QAbstractButton& button) {
    const QString text = button.text();
    if (text.isEmpty())
        return std::nullopt;
    const QFontMetrics metrics = button.fontMetrics();
    const int symbol = button.icon().isNull() ? 0 : button.iconSize().width() + 4;
    const int needed = widest(metrics, text) + symbol + 2 * 4;
    if (needed > button.width())
        return describe(button, text,
                        "needs " + std::to_string(needed) + " wide, has " + std::to_string(button.width()));
    const int high = metrics.height() * static_cast<int>(text.count('\n') + 1);
    if (high > button.height())
        return describe(button, text, "lower than its lines");
    return std::nullopt;
}

/// An empty line edit shows its placeholder, which it elides when narrower; two points stay clear on each
/// side.
std::optional<std::string> placeholderCut(const QLineEdit& edit) {
    const QString text = edit.placeholderText();
    if (text.isEmpty() || !edit.text().isEmpty())
        return std::nullopt;
    const QMargins margins = edit.textMargins();
    const int frame = edit.hasFrame() ? 2 * edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
    const int room = edit.contentsRect().width() - margins.left() - margins.right() - 2 * 2 - frame;
    const int needed = edit.fontMetrics().horizontalAdvance(text);
    if (needed > room)
        return describe(edit, text,
                        "placeholder needs " + std::to_string(needed) + " wide, has " + std::to_string(room));
    return std::nullopt;
}

/// Whether `widget` lies inside a scroll area's viewport below `view`, where only the width counts.
bool scrolled(const QWidget& widget, const QWidget& view) {
    for (const QWidget* w = widget.parentWidget(); w && w != &view; w = w->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(w))
            return true;
    return false;
}

/// Whether an ancestor up to `view` clips `widget`.
std::optional<std::string> clipped(const QWidget& widget, const QWidget& view, const QString& text) {
    const bool widthOnly = scrolled(widget, view);
    QRect shown(widget.mapTo(&view, QPoint()), widget.size());
    for (const QWidget* w = widget.parentWidget(); w; w = w->parentWidget()) {
        const QRect box(w->mapTo(&view, QPoint()), w->size());
        const QRect inside = shown.intersected(box);
        // Scrolled out of sight vertically is not cut; past the side edge is.
        const bool narrower = shown.left() < box.left() || shown.right() > box.right();
        const bool lower = inside.height() < shown.height();
        if (narrower || (lower && !widthOnly))
            return describe(widget, text,
                            std::string("cut by the edge of ") + w->metaObject()->className() + " '" +
                                w->objectName().toStdString() + "' (" + std::to_string(inside.width()) +
                                " × " + std::to_string(inside.height()) + " of " +
                                std::to_string(shown.width()) + " × " + std::to_string(shown.height()) + ")");
        if (w == &view)
            break;
        if (qobject_cast<const QAbstractScrollArea*>(w))
            return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

std::vector<std::string> TextFit::cut(const QWidget& view) {
    std::vector<std::string> found;
    const auto add = [&](std::optional<std::string> line) {
        if (line)
            found.push_back(*line);
    };
    for (const QWidget* widget : view.findChildren<const QWidget*>()) {
        if (!widget->isVisibleTo(&view))
            continue;
        QString text;
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            text = label->text();
            add(labelCut(*label));
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            text = button->text();
            add(buttonCut(*button));
        } else if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
            add(placeholderCut(*edit));
        }
        if (!text.isEmpty())
            add(clipped(*widget, view, text));
        if (const QLayout* layout = widget->layout()) {
            const int needed = layout->totalMinimumSize().height();
            if (needed > widget->height() && !scrolled(*widget, view))
                add(describe(*widget, text,
                             "holds parts " + std::to_string(needed) + " high in " +
                                 std::to_string(widget->height())));
        }
    }
    return found;
}

} // namespace lumaro
