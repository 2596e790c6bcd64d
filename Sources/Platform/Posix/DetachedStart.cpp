// Starting a program that runs on its own beside us: quiet streams, nothing inherited, its own group or
// session.
#include "Posix/DetachedStart.h"

#include "Posix/CStringList.h"
#include "Posix/SpawnSetup.h"

#include <csignal>
#include <spawn.h>

extern char** environ;

namespace lumaro {

std::optional<pid_t> DetachedStart::spawn(const std::filesystem::path& program,
                                          const std::vector<std::string>& arguments, Leads leads) {
    SpawnSetup setup;
    setup.quietStreams();
    sigset_t defaults;
    sigfillset(&defaults);
    sigdelset(&defaults, SIGKILL);
    sigdelset(&defaults, SIGSTOP);
    if (leads == Leads::group)
        setup.ownGroup(defaults);
    else
        setup.ownSession(defaults);
    const std::string path = program.string();
    std::vector<std::string> text{path};
    text.insert(text.end(), arguments.begin(), arguments.end());
    const CStringList argv(std::move(text));
    pid_t pid = -1;
    if (posix_spawn(&pid, path.c_str(), &setup.actions, &setup.attributes, argv.data(), environ) != 0)
        return std::nullopt;
    return pid;
}

} // namespace lumaro
