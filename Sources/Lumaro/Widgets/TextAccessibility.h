// How the drawn texts of the shared widgets (a cut title, a truncated text) appear to assistive technology.
#pragma once

namespace lumaro {

struct TextAccessibility {
    /// Registers the nodes of ElidedLabel and TruncatedText with Qt (once per process; later calls change
    /// nothing): a cut title or a truncated text is one text node named by its whole text.
    static void install();
};

} // namespace lumaro
