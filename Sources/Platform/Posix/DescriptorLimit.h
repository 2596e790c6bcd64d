// How many descriptors this process may open: raised to the hard limit at start, read by servers that size
// themselves by it.
#pragma once

#include <cstddef>

namespace lumaro {

struct DescriptorLimit {
    /// Raises the soft limit on open descriptors to the hard one (where the kernel allows it) and returns
    /// the soft limit in force afterwards.
    static std::size_t raise();
    /// The soft limit in force.
    static std::size_t current();
};

} // namespace lumaro
