// The status item's popover: a transient popup below the item that holds one content view.
#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

namespace lumaro {

class Popover {
public:
    Popover();
    ~Popover();
    Popover(const Popover&) = delete;
    Popover& operator=(const Popover&) = delete;

    /// Shows `content` (taken over) at its fitting size below `anchor`, kept on the anchor's screen, and
    /// gives it the keyboard focus.
    void show(QWidget* content, const QRect& anchor);
    /// Replaces the content and resizes to the new fitting size, keeping the anchor; a shown popover stays
    /// open and its new content takes the focus.
    void replace(QWidget* content);
    void close();
    bool shown() const;
    /// The popup window, for tests.
    QWidget* window() const { return window_; }
    QWidget* content() const { return content_; }

private:
    void place();
    QPointer<QWidget> window_;
    QPointer<QWidget> content_;
    QRect anchor_;
};

} // namespace lumaro
