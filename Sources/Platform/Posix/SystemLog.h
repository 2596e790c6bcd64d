// One line to the system log.
#pragma once

#include <string>

namespace lumaro {

struct SystemLog {
    /// Writes `line` at error priority under the program's name.
    static void error(const std::string& line);
};

} // namespace lumaro
