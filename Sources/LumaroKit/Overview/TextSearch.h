// Finding a search text inside app names and titles the way people expect: ignoring case and accents.
#pragma once

#include <memory>
#include <string>

#include <unicode/unistr.h>
#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class RuleBasedCollator;
class StringSearch;
U_NAMESPACE_END

namespace lumaro {

/// Containment by the current locale's collator at primary strength: "e" finds "é", "a" finds "A" and, in
/// German, "ss" finds "ß". An empty search text finds everything; the text is not trimmed. One thread at a
/// time.
class TextSearch {
public:
    /// `needle` is UTF-8.
    explicit TextSearch(std::string needle);
    ~TextSearch();
    TextSearch(const TextSearch&) = delete;
    TextSearch& operator=(const TextSearch&) = delete;

    bool empty() const { return needle_.empty(); }
    /// True when `text` (UTF-8) contains the search text.
    bool foundIn(const std::string& text) const;

private:
    std::string needle_;
    std::unique_ptr<icu::RuleBasedCollator> collator_;
    /// The text being searched (the search points into it), destroyed after the search.
    mutable icu::UnicodeString text_;
    /// Made once and given each text in turn: making one per text took most of a keystroke at a thousand
    /// windows.
    mutable std::unique_ptr<icu::StringSearch> search_;
};

} // namespace lumaro
