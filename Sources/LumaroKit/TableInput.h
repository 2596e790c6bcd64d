// The table payload of the numbers operation: {"rows": [[cell, ...], ...]}, its decoding and its limits.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lumaro {

struct TableInput {
    /// One cell: text or a finite number.
    struct Cell {
        std::variant<std::string, double> value;

        static Cell text(std::string text) { return Cell{std::move(text)}; }
        static Cell number(double number) { return Cell{number}; }

        bool isNumber() const { return std::holds_alternative<double>(value); }

        /// A number first (finite only), else a string; a string of digits stays text. Nothing for any
        /// other JSON value.
        static std::optional<Cell> decode(const nlohmann::json& json);

        friend bool operator==(const Cell&, const Cell&) = default;
    };

    std::vector<std::vector<Cell>> rows;

    /// Decodes one JSON object with the array "rows" (other keys ignored); nothing when it does not decode.
    static std::optional<TableInput> decode(std::string_view json);

    /// True when the payload decodes and fits: 1 to 30 rows of 1 to 8 cells each, all as long as the first,
    /// and every text cell acceptable.
    static bool accepts(std::string_view text);

    friend bool operator==(const TableInput&, const TableInput&) = default;
};

} // namespace lumaro
