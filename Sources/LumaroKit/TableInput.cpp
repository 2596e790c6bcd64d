// Table payload decoding and the checks that decide whether the numbers operation takes it.
#include "TableInput.h"

#include "JsonText.h"
#include "UnicodeText.h"

#include <cmath>

namespace lumaro {

namespace {

constexpr std::size_t maxRows = 30;
constexpr std::size_t maxColumns = 8;
constexpr std::size_t maxCellCharacters = 200;

// Text that cannot be counted is refused like text that is too long; exactly 200 characters still
// pass.
bool acceptableText(const std::string& text) {
    const auto count = UnicodeText::characterCount(text);
    if (!count || *count > maxCellCharacters)
        return false;
    // Line and paragraph separators are line breaks too, though not of category Cc or Cf.
    if (UnicodeText::containsControl(text) || UnicodeText::containsNewline(text))
        return false;
    // A leading "=" would turn the cell into a spreadsheet formula.
    const auto trimmed = UnicodeText::trimmed(text);
    // Trimming first means that "  =A1" is refused too, while "a=b" passes.
    return trimmed && !trimmed->starts_with('=');
}

} // namespace

std::optional<TableInput::Cell> TableInput::Cell::decode(const nlohmann::json& json) {
    if (json.is_number()) {
        // Integers become doubles as well, so above 2^53 neighbours can merge: 9007199254740993 is
        // stored as 9007199254740992.
        const double number = json.get<double>();
        if (std::isfinite(number))
            return Cell::number(number);
    }
    if (json.is_string())
        return Cell::text(json.get<std::string>());
    return std::nullopt;
}

// One cell such as null or true, or one row that is not an array, discards the whole table. Size
// is not checked here, so {"rows": []} decodes to an empty table.
std::optional<TableInput> TableInput::decode(std::string_view json) {
    const auto parsed = JsonText::parse(json);
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    const auto rows = parsed->find("rows");
    if (rows == parsed->end() || !rows->is_array())
        return std::nullopt;
    TableInput table;
    table.rows.reserve(rows->size());
    for (const auto& row : *rows) {
        if (!row.is_array())
            return std::nullopt;
        std::vector<Cell> cells;
        cells.reserve(row.size());
        for (const auto& value : row) {
            auto cell = Cell::decode(value);
            if (!cell)
                return std::nullopt;
            cells.push_back(std::move(*cell));
        }
        table.rows.push_back(std::move(cells));
    }
    return table;
}

bool TableInput::accepts(std::string_view text) {
    const auto table = decode(text);
    // The emptiness test must come before front() below, which is undefined on an empty vector.
    if (!table || table->rows.empty() || table->rows.size() > maxRows)
        return false;
    // The first row sets the width: [[1, 2], [3]] is refused, and [[]] fails for having no
    // columns.
    const std::size_t columns = table->rows.front().size();
    if (columns < 1 || columns > maxColumns)
        return false;
    for (const auto& row : table->rows) {
        if (row.size() != columns)
            return false;
        // get_if yields null for a number, so only text is checked here; decode has already
        // refused numbers that are not finite.
        for (const auto& cell : row)
            if (const auto* text = std::get_if<std::string>(&cell.value); text && !acceptableText(*text))
                return false;
    }
    return true;
}

} // namespace lumaro
