// The executable paths of the processes running now, as far as this user may see them.
#pragma once

#include <string>
#include <vector>

namespace lumaro {

class RunningExecutables {
public:
    virtual ~RunningExecutables() = default;

    virtual std::vector<std::string> paths() const = 0;
};

} // namespace lumaro
