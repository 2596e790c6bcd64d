// Grapheme counting and character classes through ICU.
#include "UnicodeText.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <limits>
#include <memory>

namespace lumaro {

namespace {

/// Calls `visit(scalar, start, end)` for each scalar (byte offsets); false as soon as the text is malformed
/// or `visit` returns false.
template <typename Visit> bool eachScalar(std::string_view text, Visit&& visit) {
    // ICU takes int32_t lengths; nothing that long is agent text.
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
        return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        const int32_t start = i;
        UChar32 c = 0;
        // U8_NEXT moves i past the sequence it decodes and makes c negative for ill-formed bytes,
        // a sequence cut off at the end or an encoded surrogate. The start offset is therefore
        // saved before it runs.
        U8_NEXT(bytes, i, length, c);
        if (c < 0)
            return false;
        if (!visit(static_cast<char32_t>(c), start, i))
            return false;
    }
    return true;
}

struct BreakIteratorClose {
    void operator()(UBreakIterator* it) const { ubrk_close(it); }
};
struct TextClose {
    void operator()(UText* t) const { utext_close(t); }
};

} // namespace

bool UnicodeText::wellFormed(std::string_view text) {
    // The visitor accepts every scalar, so false here means bad UTF-8 or a text too long for
    // int32_t offsets.
    return eachScalar(text, [](char32_t, int32_t, int32_t) { return true; });
}

std::optional<std::size_t> UnicodeText::characterCount(std::string_view text) {
    // Checked first because ICU would read ill-formed bytes as U+FFFD and count them as
    // characters.
    if (!wellFormed(text))
        return std::nullopt;
    if (text.empty())
        return 0;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UText, TextClose> utext(
        utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status));
    if (U_FAILURE(status))
        return std::nullopt;
    std::unique_ptr<UBreakIterator, BreakIteratorClose> it(
        ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status));
    if (U_FAILURE(status))
        return std::nullopt;
    ubrk_setUText(it.get(), utext.get(), &status);
    if (U_FAILURE(status))
        return std::nullopt;
    std::size_t count = 0;
    // Iteration starts at offset 0 and each step returns the end of one cluster, so boundaries
    // reached equal clusters. "e" followed by U+0301 is 3 bytes with a single boundary at 3, which
    // counts as 1.
    for (int32_t at = ubrk_next(it.get()); at != UBRK_DONE; at = ubrk_next(it.get()))
        ++count;
    return count;
}

bool UnicodeText::containsControl(std::string_view text) {
    bool found = false;
    const bool whole = eachScalar(text, [&](char32_t c, int32_t, int32_t) {
        found = isControl(c);
        return !found;
    });
    // eachScalar returns false both for a hit, which stops the scan early, and for malformed text.
    // Both must answer true, so the two cases need no telling apart.
    return found || !whole;
}

bool UnicodeText::containsNewline(std::string_view text) {
    bool found = false;
    const bool whole = eachScalar(text, [&](char32_t c, int32_t, int32_t) {
        found = isNewline(c);
        return !found;
    });
    return found || !whole;
}

std::optional<std::size_t> UnicodeText::newlineCount(std::string_view text) {
    std::size_t count = 0;
    const bool whole = eachScalar(text, [&](char32_t c, int32_t, int32_t) {
        // CR LF adds 2 here, although characterCount sees the pair as one cluster.
        if (isNewline(c))
            ++count;
        return true;
    });
    if (!whole)
        return std::nullopt;
    return count;
}

std::optional<std::string> UnicodeText::trimmed(std::string_view text) {
    // The text's size marks "nothing kept yet"; no scalar can start there.
    std::size_t first = text.size();
    std::size_t last = 0;
    const bool whole = eachScalar(text, [&](char32_t c, int32_t start, int32_t end) {
        if (!isWhitespaceOrNewline(c)) {
            if (first == text.size())
                first = static_cast<std::size_t>(start);
            // Moves on with each kept scalar and is the offset behind it, so a multi-byte last
            // character stays whole. A space, a two-byte "é" and a space give first 1 and last 3.
            last = static_cast<std::size_t>(end);
        }
        return true;
    });
    if (!whole)
        return std::nullopt;
    // Empty or all-blank text is valid and gives an empty string, not nothing.
    if (first == text.size())
        return std::string();
    return std::string(text.substr(first, last - first));
}

bool UnicodeText::isWhitespaceOrNewline(char32_t scalar) {
    // These are control characters by category, so the separator test below would miss them.
    if ((scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85)
        return true;
    const auto type = u_charType(static_cast<UChar32>(scalar));
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

bool UnicodeText::isNewline(char32_t scalar) {
    return (scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85 || scalar == 0x2028 || scalar == 0x2029;
}

bool UnicodeText::isControl(char32_t scalar) {
    const auto type = u_charType(static_cast<UChar32>(scalar));
    // Line feed is Cc, so newlines count as control too; the zero-width joiner U+200D is Cf, so
    // joined emoji do as well.
    return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR;
}

} // namespace lumaro
