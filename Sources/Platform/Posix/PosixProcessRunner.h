// Runs a child in a process group of its own, tracked by pidfd, with its output read under a time limit.
#pragma once

#include "ProcessRunner.h"

namespace lumaro {

class PosixProcessRunner final : public ProcessRunner {
public:
    ProcessResult run(const ProcessRequest& request) const override;
};

} // namespace lumaro
