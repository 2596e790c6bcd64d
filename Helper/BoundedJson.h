// JSON parsing that refuses text nested deeper than a bound, so no later recursion can exhaust the stack.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string_view>

namespace lumaro::mcp {

/// The deepest nesting of arrays and objects accepted from outside.
inline constexpr std::size_t maxJsonDepth = 64;

/// The parsed value, or nothing when the text is not one JSON value (surrounding whitespace allowed)
/// or nests arrays and objects deeper than `maxDepth`.
std::optional<nlohmann::json> parseBoundedJson(std::string_view text, std::size_t maxDepth = maxJsonDepth);

} // namespace lumaro::mcp
