// How the overview appears to assistive technology: no nodes for drawn symbols and the map, rows as items.
#pragma once

namespace lumaro {

struct OverviewAccessibility {
    /// Registers the overview's accessible nodes with Qt (once per process; later calls change nothing):
    /// the map is hidden, a window row is one list item named by its texts holding its move button, the
    /// columns, the search field and the access line are groups without their symbols, drawn texts are
    /// texts.
    static void install();
};

} // namespace lumaro
