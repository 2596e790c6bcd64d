// What a window adapter printed: the new window's left, top, right and bottom edges.
#pragma once

#include "Rect.h"

#include <optional>
#include <string_view>

namespace lumaro {

struct AdapterOutput {
    /// The rectangle of exactly four comma-separated decimal integers left < right and top < bottom, in
    /// desktop coordinates. Pieces that are empty or not integers are skipped; an integer beyond 64 bits
    /// refuses the whole output, since skipping it could pair the other numbers wrongly.
    static std::optional<Rect> bounds(std::string_view text);
};

} // namespace lumaro
