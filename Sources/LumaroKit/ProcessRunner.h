// Runs one child process to its end within the request's bounds; the platform layer supplies the real one.
#pragma once

#include "ProcessRequest.h"
#include "ProcessResult.h"

namespace lumaro {

class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;

    /// Blocks until the child has ended and has been reaped, at most about timeout + grace.
    virtual ProcessResult run(const ProcessRequest& request) const = 0;
};

} // namespace lumaro
