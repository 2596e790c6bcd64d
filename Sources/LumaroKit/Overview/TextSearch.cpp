// Containment through ICU's string search over a primary-strength collator of the current locale.
#include "Overview/TextSearch.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stsearch.h>
#include <unicode/tblcoll.h>
#include <unicode/unistr.h>

#include <string_view>

namespace lumaro {

TextSearch::TextSearch(std::string needle) : needle_(std::move(needle)) {
    if (needle_.empty())
        return;
    // Under the C or POSIX locale ICU picks en_US_POSIX, whose collation orders by code point and so tells
    // case apart even at primary strength; the root collation is the neutral choice there.
    icu::Locale locale = icu::Locale::getDefault();
    if (std::string_view(locale.getVariant()) == "POSIX")
        locale = icu::Locale::getRoot();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status) || !collator) {
        status = U_ZERO_ERROR;
        collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    }
    if (U_FAILURE(status) || !collator)
        return;
    // String search needs the rule-based form; every collator ICU builds for a locale is one.
    auto* ruled = dynamic_cast<icu::RuleBasedCollator*>(collator.get());
    if (!ruled)
        return;
    collator.release();
    collator_.reset(ruled);
    collator_->setStrength(icu::Collator::PRIMARY);
}

TextSearch::~TextSearch() = default;

bool TextSearch::foundIn(const std::string& text) const {
    if (needle_.empty())
        return true;
    if (text.empty())
        return false;
    // The search points into the text it was given, so the text lives as long as the search does.
    text_ = icu::UnicodeString::fromUTF8(text);
    const icu::UnicodeString& target = text_;
    UErrorCode status = U_ZERO_ERROR;
    if (collator_ && !search_) {
        auto made = std::make_unique<icu::StringSearch>(icu::UnicodeString::fromUTF8(needle_), target,
                                                        collator_.get(), nullptr, status);
        if (U_SUCCESS(status))
            search_ = std::move(made);
    } else if (search_) {
        search_->setText(target, status);
    }
    if (!search_ || U_FAILURE(status))
        return target.indexOf(icu::UnicodeString::fromUTF8(needle_)) >= 0;
    const int32_t at = search_->first(status);
    return U_SUCCESS(status) && at != USEARCH_DONE;
}

} // namespace lumaro
