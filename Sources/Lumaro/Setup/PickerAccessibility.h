// How the display picker's list appears to assistive technology: entries that report whether they can be
// chosen and are chosen through their action.
#pragma once

namespace lumaro {

struct PickerAccessibility {
    /// Registers the node of PickerList with Qt (once per process; later calls change nothing): a list
    /// whose entries are list items named by their text, disabled when they cannot be chosen, and pressed
    /// (when they can) as Return on them.
    static void install();
};

} // namespace lumaro
