// How the status menu appears to assistive technology: rows as single buttons, the status as one text.
#pragma once

namespace lumaro {

struct MenuAccessibility {
    /// Registers the menu's accessible nodes with Qt (once per process; later calls change nothing):
    /// a display row is one button named "label, detail", selected when chosen; the status stack is one
    /// text named by headline and detail; the menu's drawn symbols and dividers have no node.
    static void install();
};

} // namespace lumaro
