// Finds the texts of a laid-out view that are cut: labels and buttons given less room than their text needs.
#pragma once

#include <string>
#include <vector>

class QWidget;

namespace lumaro {

struct TextFit {
    TextFit() = delete;

    /// One line per cut text of `view` and its visible descendants, naming the widget and its text: a
    /// label or button narrower than its one line, an empty line edit narrower than its placeholder, a
    /// wrapped label lower than its lines, a text that reaches past an ancestor's edge, or a layout squeezed
    /// below its minimum (its parts overlap). Texts that elide by design are not labels, and content scrolled
    /// out of sight is not cut.
    static std::vector<std::string> cut(const QWidget& view);
};

} // namespace lumaro
