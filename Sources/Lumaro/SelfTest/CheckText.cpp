// Number and shape texts of the self-check lines.
#include "SelfTest/CheckText.h"

#include <charconv>
#include <cmath>

namespace lumaro {

// Builds locale-independent texts: number is the base for rect and size, optionalRect wraps rect,
// and list prints integers directly.
std::string CheckText::number(double value) {
    if (std::isnan(value))
        return "nan";
    // Handled before the conversion, since the suffix below would turn an infinity into "inf.0".
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    // Large enough for the fixed form of any double.
    char buffer[400];
    // to_chars writes no terminating zero, so the end pointer bounds the text.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed).ptr;
    std::string text(buffer, end);
    // 246 comes out as "246" and becomes "246.0"; 165.5 stays unchanged.
    if (text.find('.') == std::string::npos)
        text += ".0";
    return text;
}

std::string CheckText::rect(const Rect& r) {
    return "(" + number(r.x) + ", " + number(r.y) + ", " + number(r.width) + ", " + number(r.height) + ")";
}

std::string CheckText::size(const Size& s) {
    return "(" + number(s.width) + ", " + number(s.height) + ")";
}

std::string CheckText::optionalRect(const std::optional<Rect>& r) {
    return r ? "Optional(" + rect(*r) + ")" : "nil";
}

std::string CheckText::list(const std::vector<int>& values) {
    std::string text = "[";
    for (std::size_t i = 0; i < values.size(); ++i)
        text += (i ? ", " : "") + std::to_string(values[i]);
    return text + "]";
}

} // namespace lumaro
