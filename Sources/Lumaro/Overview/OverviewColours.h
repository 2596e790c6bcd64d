// The overview's colour roles, chosen by appearance each time a part is drawn.
#pragma once

#include <QColor>
#include <QWidget>

namespace lumaro {

struct OverviewColours {
    bool dark = false;
    /// The AI display's colour: the theme accent in light appearance, mint in dark.
    QColor ai;
    /// Secondary text.
    QColor muted;
    /// Cards and fields.
    QColor panel;
    /// The window background.
    QColor page;

    /// The roles for `widget`'s palette; a dark window colour means the dark appearance.
    static OverviewColours of(const QWidget& widget);
};

} // namespace lumaro
