// The support folder of our user: made when missing, and trusted only as a private folder of our own.
#pragma once

#include <string>

namespace lumaro {

struct SupportFolder {
    /// Creates `folder` and its missing parents with mode 0700 (an existing folder is left as it is), then
    /// checks it before anything is made inside: a directory itself, not a link to one, owned by the
    /// effective user and of mode exactly 0700. 0, the errno of a failed step, or EACCES.
    static int prepare(const std::string& folder);
};

} // namespace lumaro
