// A child in a process group of its own whose guard ends the whole group once the run or the application
// ends.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace lumaro {

/// The group is led by a small guard process that holds the read end of a lifeline whose only write end
/// is ours: when that closes (release, or the death of this application however it dies) the guard kills
/// the group. The child itself also gets SIGKILL when the thread that started it ends, in case it left the
/// group; start it from a thread that lives until the child is reaped.
class GuardedChild {
public:
    /// Everything the child gets. Descriptors stay the caller's; -1 puts a standard stream on /dev/null.
    struct Command {
        int input = -1;
        int output = -1;
        int errors = -1;
        /// An open descriptor of the program, executed instead of `path` (which stays argv[0]), so what
        /// runs is the file that was checked. It stays open in the child, as an interpreter reads a script
        /// through it.
        int program = -1;
        std::string path;
        std::vector<std::string> arguments;
        /// "NAME=value" entries: the child's whole environment.
        std::vector<std::string> environment;
        /// Empty: the child starts in our working folder.
        std::filesystem::path folder;
    };

    /// Starts the guard, then the child in the guard's group. Nothing when either cannot start (a program
    /// that cannot be executed, a folder that cannot be entered), with `error` set and nothing left running.
    static std::unique_ptr<GuardedChild> start(const Command& command, int& error);

    /// Ends what is left of the group and reaps the guard; the child stays for the caller to reap.
    ~GuardedChild();
    GuardedChild(const GuardedChild&) = delete;
    GuardedChild& operator=(const GuardedChild&) = delete;

    /// The child, unreaped until the caller reaps it.
    pid_t pid() const { return pid_; }
    /// Sends `signal` to the whole group. The guard keeps the group id ours until it is reaped, so the
    /// signal never reaches another group, also after the child has been reaped.
    void signalGroup(int signal) const;

private:
    GuardedChild(pid_t guard, pid_t pid, int lifeline) : guard_(guard), pid_(pid), lifeline_(lifeline) {}

    pid_t guard_;
    pid_t pid_;
    int lifeline_;
};

} // namespace lumaro
