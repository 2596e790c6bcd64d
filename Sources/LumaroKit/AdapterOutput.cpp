// Reads the bounds a window adapter printed.
#include "AdapterOutput.h"

#include <charconv>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <vector>

namespace lumaro {

namespace {

// Turns the text of a window adapter into a rectangle. `bounds` cuts it at the commas, trims each
// piece and has `parse` sort it into a number, something to skip or an overflow that ends the
// reading. For example, "10, 20, 300, 400" becomes a rectangle at 10, 20 that is 290 wide and 380
// high.
bool space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view piece) {
    while (!piece.empty() && space(piece.front()))
        piece.remove_prefix(1);
    while (!piece.empty() && space(piece.back()))
        piece.remove_suffix(1);
    return piece;
}

enum class Parse { integer, other, overflow };

Parse parse(std::string_view piece, std::int64_t& value) {
    if (!piece.empty() && piece.front() == '+')
        piece.remove_prefix(1);
    // from_chars takes a minus sign but no plus; a second sign is not a number.
    if (piece.empty() || piece.front() == '+' || (piece.front() == '-' && piece.size() == 1))
        return Parse::other;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // Checked before the range error: an overlong number followed by letters counts as text and is
    // skipped, while the same digits alone are an overflow. A decimal such as 1.5 stops at the
    // point and is skipped too.
    if (end != piece.data() + piece.size())
        return Parse::other;
    if (error == std::errc::result_out_of_range)
        return Parse::overflow;
    return error == std::errc() ? Parse::integer : Parse::other;
}

} // namespace

std::optional<Rect> AdapterOutput::bounds(std::string_view text) {
    std::vector<std::int64_t> numbers;
    while (!text.empty()) {
        const auto comma = text.find(',');
        const std::string_view piece = trimmed(text.substr(0, comma));
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        std::int64_t value = 0;
        switch (parse(piece, value)) {
        case Parse::integer:
            numbers.push_back(value);
            break;
        case Parse::overflow:
            return std::nullopt;
        case Parse::other:
            break;
        }
    }
    // A fifth integer refuses the output just as a missing one does, as nothing tells which four
    // are the edges.
    if (numbers.size() != 4)
        return std::nullopt;
    const auto [left, top, right, bottom] = std::tuple(numbers[0], numbers[1], numbers[2], numbers[3]);
    if (!(left < right) || !(top < bottom))
        return std::nullopt;
    // In doubles: right - left in 64 bits could overflow.
    return Rect{static_cast<double>(left), static_cast<double>(top),
                static_cast<double>(right) - static_cast<double>(left),
                static_cast<double>(bottom) - static_cast<double>(top)};
}

} // namespace lumaro
