// Finds the running program's bundle through /proc/self/exe.
#include "Posix/OwnBundle.h"

#include <system_error>

namespace lumaro {

// Follows the kernel's link to the running executable and climbs from there; resources() builds on
// path().
std::filesystem::path OwnBundle::path() {
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || executable.empty())
        return {};
    return executable.parent_path().parent_path().parent_path();
}

std::filesystem::path OwnBundle::resources() {
    const auto bundle = path();
    // Appending to an empty path would give a relative one, resolved against the working
    // directory.
    return bundle.empty() ? bundle : bundle / "Contents" / "Resources";
}

} // namespace lumaro
