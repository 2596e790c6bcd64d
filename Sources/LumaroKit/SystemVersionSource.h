// The running operating system's version, asked afresh on every call.
#pragma once

#include "SystemVersion.h"

namespace lumaro {

class SystemVersionSource {
public:
    virtual ~SystemVersionSource() = default;

    virtual SystemVersion version() const = 0;
};

} // namespace lumaro
