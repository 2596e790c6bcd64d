// Why an accessibility call failed, with one message.
#pragma once

#include <string>

namespace lumaro {

struct AccessError {
    enum class Kind {
        failure,
        /// The call did not complete within the element's messaging time-out.
        cannotComplete,
        /// The element no longer exists.
        invalidElement,
        /// The element does not have this attribute.
        attributeUnsupported,
        /// The attribute exists but has no value now (an application without a main window).
        noValue,
        /// The value does not fit the attribute, or the attribute cannot be written.
        illegalArgument,
    };

    Kind kind = Kind::failure;
    std::string message;

    friend bool operator==(const AccessError&, const AccessError&) = default;
};

} // namespace lumaro
