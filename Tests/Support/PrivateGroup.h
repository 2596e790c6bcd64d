// Whether an account's primary group is its own on this machine, for rows that need such a group.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>

#include <string>

namespace lumaro::test {

struct PrivateGroup {
    /// Empty when `user` has an account whose primary group exists, lists no member but the user and is no
    /// other account's primary group; otherwise why not, for the message of a skipped row.
    static std::string missing(uid_t user) {
        const passwd* account = ::getpwuid(user);
        if (!account)
            return "no account with uid " + std::to_string(user);
        const std::string name = account->pw_name;
        const gid_t group = account->pw_gid;
        const struct group* entry = ::getgrgid(group);
        if (!entry)
            return name + "'s primary group " + std::to_string(group) + " is not in the group database";
        for (char** member = entry->gr_mem; *member; ++member)
            if (name != *member)
                return "group " + std::to_string(group) + " lists the member " + *member;
        std::string other;
        ::setpwent();
        while (const passwd* each = ::getpwent())
            if (each->pw_gid == group && each->pw_uid != user && other.empty())
                other = each->pw_name;
        ::endpwent();
        if (!other.empty())
            return "group " + std::to_string(group) + " is also the primary group of " + other;
        return {};
    }
};

} // namespace lumaro::test
