// The executable paths of running processes, read from /proc/<pid>/exe.
#pragma once

#include "RunningExecutables.h"

#include <filesystem>

namespace lumaro {

class ProcRunningExecutables final : public RunningExecutables {
public:
    explicit ProcRunningExecutables(std::filesystem::path proc = "/proc") : proc_(std::move(proc)) {}

    /// Only processes whose real user is ours; ones whose executable was deleted are left out.
    std::vector<std::string> paths() const override;

private:
    std::filesystem::path proc_;
};

} // namespace lumaro
