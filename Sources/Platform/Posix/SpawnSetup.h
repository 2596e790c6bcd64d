// The attributes and file actions of one posix_spawn, freed however the launch ends.
#pragma once

#include <csignal>
#include <spawn.h>

namespace lumaro {

struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;

    SpawnSetup();
    ~SpawnSetup();
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    /// Standard streams on /dev/null and no descriptor above them in the child.
    void quietStreams();
    /// The child leads a process group of its own, blocks no signal and starts with `defaults` at their
    /// default action.
    void ownGroup(const sigset_t& defaults);
    /// The same in a session of its own, for a program that is to outlive us.
    void ownSession(const sigset_t& defaults);
    /// The signals this application handles or ignores, which a child of ours gets back at their defaults.
    static sigset_t ourSignals();
};

} // namespace lumaro
