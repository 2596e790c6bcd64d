// Parsing JSON text from outside with a bound on nesting depth.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace lumaro {

struct JsonText {
    /// Text nested deeper than this (the top-level value is level 1) is refused; reading stops at the first
    /// value too deep, so hostile nesting never becomes a tree.
    static constexpr int maxDepth = 64;

    /// The one JSON value of `text`; nothing when it is not exactly one well-formed value (UTF-8
    /// included) or is nested too deeply.
    static std::optional<nlohmann::json> parse(std::string_view text);
};

} // namespace lumaro
