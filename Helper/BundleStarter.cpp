// The instance-lock probe and the detached start of the application.
#include "BundleStarter.h"

#include "FileDescriptor.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace lumaro::mcp {

bool BundleStarter::running() const {
    // Opened read-only so that probing never creates the lock file, and never through a link.
    FileDescriptor lock(::open(lockPath_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW));
    if (!lock.valid())
        return false;
    int rc;
    do
        rc = ::flock(lock.get(), LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        ::flock(lock.get(), LOCK_UN);
        return false;
    }
    return errno == EWOULDBLOCK;
}

namespace {

// Runs in the intermediate child: spawns the application in a session of its own and reports the outcome
// as the exit status (0, or the errno of the failed start).
[[noreturn]] void spawnDetached(const std::string& program) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0 || posix_spawnattr_init(&attributes) != 0)
        _exit(ENOMEM);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Descriptors the agent CLI handed us without close-on-exec must not reach the application.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    // The connector ignores SIGPIPE; an ignored signal would survive exec, so give the app defaults.
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal = 1; signal < 32; ++signal)
        if (signal != SIGKILL && signal != SIGSTOP)
            sigaddset(&defaults, signal);
    sigset_t mask;
    sigemptyset(&mask);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &mask);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("--agent-launch"), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
    _exit(rc == 0 ? 0 : (rc & 0xFF ? rc & 0xFF : 1));
}

} // namespace

bool BundleStarter::start() {
    const std::string program = bundle_ + "/Contents/MacOS/Lumaro";
    // The application outlives us: an intermediate child spawns it and exits at once, so the
    // application is reparented and never becomes our zombie.
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0)
        spawnDetached(program);
    int status = 0;
    pid_t waited;
    do
        waited = ::waitpid(child, &status, 0);
    while (waited < 0 && errno == EINTR);
    return waited == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace lumaro::mcp
