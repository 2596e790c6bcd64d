// How self-check lines print numbers, rectangles, sizes, optional rectangles and lists.
#pragma once

#include "Rect.h"
#include "Size.h"

#include <optional>
#include <string>
#include <vector>

namespace lumaro {

struct CheckText {
    CheckText() = delete;

    /// The shortest decimal that reads back as `value`, never in exponent form, with at least one
    /// fractional digit: 165.5, 246.0, 0.1.
    static std::string number(double value);
    /// (x, y, width, height)
    static std::string rect(const Rect& r);
    /// (width, height)
    static std::string size(const Size& s);
    /// nil, or Optional( + the rectangle + )
    static std::string optionalRect(const std::optional<Rect>& r);
    /// [2, 0, 5]
    static std::string list(const std::vector<int>& values);
    static const char* flag(bool value) { return value ? "true" : "false"; }
};

} // namespace lumaro
