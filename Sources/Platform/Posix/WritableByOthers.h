// Whether anyone but a file's owner may write to it, by its mode and the user and group databases.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <map>
#include <utility>

namespace lumaro {

/// Other write always counts. Group write counts unless the group is the owner's private group: the owner's
/// primary group, with no member listed but the owner and no other account that has it as primary group
/// (where the login umask is 002, every file of a user is group-writable for that group alone). What the
/// databases say is kept for the life of the object, so make one for each check of a path and its folders.
/// Any thread; the accounts are listed under a process-wide lock.
class WritableByOthers {
public:
    /// True when an account other than `owner` (root aside) may write to a file of `owner`, `group` and
    /// `mode`, or when the databases cannot tell.
    bool operator()(uid_t owner, gid_t group, mode_t mode);
    bool operator()(const struct stat& info) { return (*this)(info.st_uid, info.st_gid, info.st_mode); }

private:
    bool privateGroup(uid_t owner, gid_t group);

    std::map<std::pair<uid_t, gid_t>, bool> known_;
};

} // namespace lumaro
