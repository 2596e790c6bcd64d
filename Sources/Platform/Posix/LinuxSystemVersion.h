// The running system's version on Linux: the kernel release.
#pragma once

#include "SystemVersionSource.h"

#include <string_view>

namespace lumaro {

class LinuxSystemVersion final : public SystemVersionSource {
public:
    /// Reads the release once: the running kernel's stays the same for the life of the process.
    LinuxSystemVersion();
    SystemVersion version() const override;

    /// The leading numbers of a release text such as "6.1.0-18-amd64"; missing or unreadable parts are 0.
    static SystemVersion parse(std::string_view release);

private:
    SystemVersion version_;
};

} // namespace lumaro
