// What the status menu shows and the actions its controls call; built afresh for every change.
#include "Menu/MenuContent.h"

#include <algorithm>

namespace lumaro {

bool MenuContent::valid() const {
    return selected && std::ranges::any_of(displays, [this](const TargetChoice& c) {
               return c.id == *selected && c.available;
           });
}

} // namespace lumaro
