// Whether anyone but a file's owner may write to it, by its mode and the user and group databases.
#include "Posix/WritableByOthers.h"

#include <grp.h>
#include <pwd.h>

#include <cerrno>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace lumaro {

namespace {

constexpr std::size_t bufferLimit = std::size_t(1) << 24;

/// getpwent_r keeps one position for the whole process.
std::mutex accountListing;

/// Calls `lookup(buffer, size)` with a buffer that grows while the entry does not fit; its result.
template <class Lookup> int withBuffer(std::vector<char>& buffer, Lookup lookup) {
    int result = lookup(buffer.data(), buffer.size());
    while (result == ERANGE && buffer.size() < bufferLimit) {
        buffer.resize(buffer.size() * 2);
        result = lookup(buffer.data(), buffer.size());
    }
    return result;
}

struct Account {
    std::string name;
    gid_t group;
};

std::optional<Account> account(uid_t user) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    withBuffer(buffer,
               [&](char* data, std::size_t size) { return ::getpwuid_r(user, &entry, data, size, &found); });
    if (!found || !found->pw_name)
        return std::nullopt;
    return Account{found->pw_name, found->pw_gid};
}

/// The group lists no member but `name`; false when the group is unknown.
bool onlyMember(gid_t group, const std::string& name) {
    std::vector<char> buffer(16384);
    struct group entry {};
    struct group* found = nullptr;
    withBuffer(buffer,
               [&](char* data, std::size_t size) { return ::getgrgid_r(group, &entry, data, size, &found); });
    if (!found)
        return false;
    for (char** member = found->gr_mem; member && *member; ++member)
        if (name != *member)
            return false;
    return true;
}

/// No account but `user` has `group` as its primary group; false when the accounts cannot be listed to the
/// end, so a failed read never widens what is accepted.
bool soleHolder(gid_t group, uid_t user) {
    const std::lock_guard lock(accountListing);
    ::setpwent();
    std::vector<char> buffer(16384);
    bool sole = true;
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        const int result = withBuffer(
            buffer, [&](char* data, std::size_t size) { return ::getpwent_r(&entry, data, size, &found); });
        if (result != 0 || !found) {
            sole = result == ENOENT;
            break;
        }
        if (found->pw_gid == group && found->pw_uid != user) {
            sole = false;
            break;
        }
    }
    ::endpwent();
    return sole;
}

} // namespace

bool WritableByOthers::operator()(uid_t owner, gid_t group, mode_t mode) {
    if ((mode & S_IWOTH) != 0)
        return true;
    return (mode & S_IWGRP) != 0 && !privateGroup(owner, group);
}

bool WritableByOthers::privateGroup(uid_t owner, gid_t group) {
    const auto key = std::make_pair(owner, group);
    if (const auto known = known_.find(key); known != known_.end())
        return known->second;
    const auto holder = account(owner);
    const bool answer =
        holder && holder->group == group && onlyMember(group, holder->name) && soleHolder(group, owner);
    known_.emplace(key, answer);
    return answer;
}

} // namespace lumaro
