// The instance-lock probe and the detached start of the application.
#include "BundleStarter.h"

#include "DisplayEnvironment.h"
#include "FileDescriptor.h"
#include "UserManager.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace lumaro::mcp {

bool BundleStarter::running() const {
    // Opened read-only so that probing never creates the lock file, never through a link and never held up
    // by what is not a file (a pipe would wait for a writer).
    FileDescriptor lock(::open(lockPath_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK));
    struct stat info {};
    if (!lock.valid() || ::fstat(lock.get(), &info) != 0 || !S_ISREG(info.st_mode))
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
[[noreturn]] void spawnDetached(const std::string& program, char* const* envp) {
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
    const int rc = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, envp);
    _exit(rc == 0 ? 0 : (rc & 0xFF ? rc & 0xFF : 1));
}

} // namespace

std::vector<std::string> BundleStarter::environment() const {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry)
        entries.emplace_back(*entry);
    if (const char* display = std::getenv("DISPLAY"); display && *display)
        return entries;
    // An agent CLI that passes only a short list of variables (codex does) leaves us without the display
    // the app needs.
    auto session = UserManager::displayEnvironment(std::chrono::milliseconds(1000));
    if (!session || !session->hasDisplay())
        session = DisplayEnvironment::recorded(folder_);
    if (!session || !session->hasDisplay())
        return entries;
    std::erase_if(entries, [&](const std::string& entry) {
        const std::string name = entry.substr(0, entry.find('='));
        return std::any_of(session->values.begin(), session->values.end(),
                           [&](const auto& value) { return value.first == name; });
    });
    for (const auto& [name, value] : session->values)
        entries.push_back(name + "=" + value);
    return entries;
}

bool BundleStarter::start() {
    const std::string program = bundle_ + "/Contents/MacOS/Lumaro";
    std::vector<std::string> entries = environment();
    std::vector<char*> envp;
    for (auto& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    // The application outlives us: an intermediate child spawns it and exits at once, so the
    // application is reparented and never becomes our zombie.
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0)
        spawnDetached(program, envp.data());
    int status = 0;
    pid_t waited;
    do
        waited = ::waitpid(child, &status, 0);
    while (waited < 0 && errno == EINTR);
    return waited == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace lumaro::mcp
