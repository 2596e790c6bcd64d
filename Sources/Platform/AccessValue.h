// A value read from or written to an accessibility attribute.
#pragma once

#include "AccessElement.h"
#include "Point.h"
#include "Size.h"

#include <string>
#include <variant>
#include <vector>

namespace lumaro {

using AccessValue = std::variant<bool, std::string, Point, Size, AccessElement, std::vector<AccessElement>>;

} // namespace lumaro
