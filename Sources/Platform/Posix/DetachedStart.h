// Starting a program that runs on its own beside us: quiet streams, nothing inherited, its own group or
// session.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lumaro {

struct DetachedStart {
    /// What the child leads: a process group we may still end, or a session that outlives us.
    enum class Leads { group, session };

    /// Starts `program` with `arguments`, its standard streams on /dev/null and no other descriptor, no
    /// signal blocked and every signal at its default action. The child's pid, which its caller reaps;
    /// nothing when it did not start (glibc reports a failed exec here).
    static std::optional<pid_t> spawn(const std::filesystem::path& program,
                                      const std::vector<std::string>& arguments, Leads leads);
};

} // namespace lumaro
