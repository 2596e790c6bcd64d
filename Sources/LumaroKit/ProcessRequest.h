// What to run as a child process: program, arguments, folder, environment and the bounds of the run.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace lumaro {

struct ProcessRequest {
    /// Run directly, never through a shell; it is also the child's argv[0].
    std::filesystem::path executable;
    /// When not -1, an open descriptor of `executable` that is run instead of its path, so a file swapped in
    /// at the path after it was checked never runs. The caller keeps it open for the run.
    int program = -1;
    /// argv[1...], passed unchanged.
    std::vector<std::string> arguments;
    std::filesystem::path workingDirectory;
    /// The child's whole environment; nothing is inherited.
    std::map<std::string, std::string> environment;
    /// After this the whole process group is asked to terminate and reading stops. Once the child itself
    /// has exited, what it wrote so far is its output: a descendant that holds the pipe is not waited for.
    std::chrono::milliseconds timeout{20000};
    /// Time between the terminate request and the kill of the group.
    std::chrono::milliseconds grace{1000};
    /// Output beyond this is read and dropped, so a chatty child never blocks on a full pipe.
    std::size_t outputLimit = 1 << 20;
    /// Written to standard input, which is then closed; without it standard input is /dev/null.
    std::optional<std::string> input;
    /// Standard error goes to /dev/null instead of sharing the output pipe.
    bool discardErrors = false;
    /// A stop request ends the run as the time limit does, with at most `stopGrace` of grace; a run asked
    /// to stop before it starts launches nothing.
    std::stop_token stop;

    static constexpr std::chrono::milliseconds stopGrace{200};
};

} // namespace lumaro
