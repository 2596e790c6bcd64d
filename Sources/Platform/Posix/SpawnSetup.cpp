// The attributes and file actions of one posix_spawn, freed however the launch ends.
#include "Posix/SpawnSetup.h"

#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

namespace lumaro {

// Prepares the two objects a posix_spawn call takes, so the child's streams, signals and process
// group or session are settled before its program starts. quietStreams() fills the file actions;
// ownGroup() or ownSession() fills the attributes. Each of those two replaces the whole flag set,
// so the later call decides.
SpawnSetup::SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
}

SpawnSetup::~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
}

void SpawnSetup::quietStreams() {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // A library may hold a descriptor without close-on-exec; the child gets none of them.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
}

void SpawnSetup::ownGroup(const sigset_t& defaults) {
    // Group 0 makes the child's own pid its group id.
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t none;
    sigemptyset(&none);
    // Exec resets handled signals by itself, but ignored ones stay ignored and the blocked mask is
    // inherited.
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Without its flag, a value set above has no effect.
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

void SpawnSetup::ownSession(const sigset_t& defaults) {
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    // A new session already brings a new group, so SETPGROUP is not needed.
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

sigset_t SpawnSetup::ourSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (int sig : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGCHLD})
        sigaddset(&signals, sig);
    return signals;
}

} // namespace lumaro
