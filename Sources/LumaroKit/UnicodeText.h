// Unicode rules for agent-supplied UTF-8 text: user-perceived characters and character classes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lumaro {

/// Every function takes UTF-8; malformed UTF-8 (including encoded surrogates) is never acceptable text, so
/// the functions answer so that callers refuse it.
struct UnicodeText {
    /// True when `text` is well-formed UTF-8.
    static bool wellFormed(std::string_view text);

    /// The number of extended grapheme clusters; nothing for malformed text.
    static std::optional<std::size_t> characterCount(std::string_view text);

    /// True when any scalar is of category Cc or Cf; malformed text counts as containing one.
    static bool containsControl(std::string_view text);

    /// True when any scalar is a newline character; malformed text counts as containing one.
    static bool containsNewline(std::string_view text);

    /// The number of newline characters, each one separator; nothing for malformed text.
    static std::optional<std::size_t> newlineCount(std::string_view text);

    /// `text` without leading and trailing whitespace and newlines; nothing for malformed text.
    static std::optional<std::string> trimmed(std::string_view text);

    /// Category Z (Zs, Zl, Zp) and U+000A to U+000D and U+0085.
    static bool isWhitespaceOrNewline(char32_t scalar);

    /// U+000A to U+000D, U+0085, U+2028 and U+2029.
    static bool isNewline(char32_t scalar);

    /// Category Cc or Cf.
    static bool isControl(char32_t scalar);
};

} // namespace lumaro
