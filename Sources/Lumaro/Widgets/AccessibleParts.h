// How plain windows, dividers, drawn pictures and mouse-only areas appear to assistive technology.
#pragma once

class QWidget;

namespace lumaro {

struct AccessibleParts {
    /// Registers the nodes with Qt (once per process; later calls change nothing): a plain top-level
    /// widget is a frame named by its title, a bare divider line a separator, and a MouseArea one text
    /// node.
    static void install();
    /// A picture that shows nothing a reader needs (an app symbol, a check mark beside a status that says
    /// it): it has no node inside a plain container (see DecoratedNode).
    static void decorative(QWidget* widget);
    static bool isDecorative(const QWidget* widget);
};

} // namespace lumaro
