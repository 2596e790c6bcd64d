// A fixed list of running executables for tests.
#pragma once

#include "RunningExecutables.h"

namespace lumaro::test {

class FakeRunningExecutables final : public RunningExecutables {
public:
    explicit FakeRunningExecutables(std::vector<std::string> paths = {}) : list(std::move(paths)) {}
    std::vector<std::string> list;
    std::vector<std::string> paths() const override { return list; }
};

} // namespace lumaro::test
