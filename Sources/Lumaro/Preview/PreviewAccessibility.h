// How a preview panel's own drawn texts appear to assistive technology.
#pragma once

namespace lumaro {

struct PreviewAccessibility {
    /// Registers the nodes of the panel's drawn texts with Qt (once per process; later calls change
    /// nothing): a cut title or a truncated text is one text node named by its whole text.
    static void install();
};

} // namespace lumaro
