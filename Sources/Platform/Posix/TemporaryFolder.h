// The folder our temporary folders go into: TMPDIR only where no other user can take what we make there.
#pragma once

#include <filesystem>

namespace lumaro {

struct TemporaryFolder {
    /// TMPDIR when it is absolute and names a folder itself (not a link to one) that is ours and writable by
    /// no one else or sticky, or root's and sticky; /tmp otherwise (also when TMPDIR is unset or missing).
    static std::filesystem::path current();
};

} // namespace lumaro
