// The accessibility interface: other applications' windows as elements that can be read and moved.
#pragma once

#include "AccessAttribute.h"
#include "AccessElement.h"
#include "AccessError.h"
#include "AccessResult.h"
#include "AccessValue.h"

#include <optional>

namespace lumaro {

/// Every call waits at most the element's messaging time-out and then fails with cannotComplete.
/// Safe to call from any thread.
class Accessibility {
public:
    virtual ~Accessibility() = default;

    virtual AccessResult<AccessValue> read(const AccessElement& element, AccessAttribute attribute) const = 0;

    /// Whether the attribute can be written now.
    virtual AccessResult<bool> settable(const AccessElement& element, AccessAttribute attribute) const = 0;

    /// Writes position (a Point) or size (a Size); nothing on success.
    virtual std::optional<AccessError> write(const AccessElement& element, AccessAttribute attribute,
                                             const AccessValue& value) = 0;
};

} // namespace lumaro
