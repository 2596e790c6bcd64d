// How many descriptors this process may open.
#include "Posix/DescriptorLimit.h"

#include <sys/resource.h>

#include <limits>

namespace lumaro {

std::size_t DescriptorLimit::raise() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        // An unlimited hard limit is refused above the kernel's own ceiling: the soft one stays then.
        setrlimit(RLIMIT_NOFILE, &raised);
    }
    return current();
}

std::size_t DescriptorLimit::current() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 1024;
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > std::numeric_limits<std::size_t>::max())
        return std::numeric_limits<std::size_t>::max();
    return static_cast<std::size_t>(limit.rlim_cur);
}

} // namespace lumaro
