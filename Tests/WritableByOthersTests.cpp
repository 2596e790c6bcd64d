// Who besides a file's owner may write to it, for owners and groups of this machine's own databases.
#include "Posix/WritableByOthers.h"
#include "Support/PrivateGroup.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iostream>
#include <optional>

namespace lumaro {
namespace {

// One question and its expected answer, with `missing` as a check on the machine it runs on. Rows
// that leave it out get the default, which reports nothing missing.
struct Row {
    const char* name;
    uid_t owner;
    gid_t group;
    mode_t mode;
    bool writableByOthers;
    /// Why this machine's databases do not have what the row is about; empty when they do.
    std::function<std::string()> missing = [] { return std::string(); };
};

/// Why `group` is not also the primary group of an account other than `owner`; empty when it is.
std::string notShared(gid_t group, uid_t owner) {
    // Starts from the reason and clears it when a matching account turns up, so an empty result
    // means the group is shared. The owner's own entry does not count, as its uid is the one left
    // out.
    std::string missing = "no account but " + std::to_string(owner) + " has group " + std::to_string(group);
    ::setpwent();
    while (const passwd* each = ::getpwent())
        if (each->pw_gid == group && each->pw_uid != owner)
            missing.clear();
    ::endpwent();
    return missing;
}

// Asks for each row twice: by owner, group and mode as plain numbers, and, when run as root,
// through the stat of a real file that was given the same three.
TEST(WritableByOthers, GroupWriteCountsUnlessTheGroupIsTheOwnersPrivateOne) {
    constexpr uid_t root = 0, daemon = 1, nobody = 65534, unknown = 54321;
    constexpr gid_t users = 100, adm = 4, nogroup = 65534;
    // The modes pick out the bits that count: 0775 lets the group write but not others, 0757
    // others but not the group, 0755 neither. So root with group 0 is false for 0775, where the
    // group is its private one, and true for 0757.
    const Row rows[] = {
        {"root's private group, group-writable", root, 0, 0775, false,
         [] { return test::PrivateGroup::missing(0); }},
        {"a system account's private group, group-writable", daemon, 1, 0775, false,
         [] { return test::PrivateGroup::missing(1); }},
        {"root's private group, writable by others", root, 0, 0757, true},
        {"root's private group, writable by all", root, 0, 0777, true},
        {"a group that is not root's primary one", root, adm, 0770, true},
        {"a group that is not the owner's primary one", nobody, users, 0775, true},
        {"the same, without group write", nobody, users, 0755, false},
        {"the owner's primary group, which other accounts have too", nobody, nogroup, 0775, true,
         [] { return notShared(nogroup, nobody); }},
        {"an owner with no account", unknown, unknown, 0775, true},
        {"an owner with no account, private", unknown, unknown, 0700, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A machine whose accounts differ from what the row presumes proves nothing about the
        // code, so the row is reported and left out instead of failing.
        if (const auto missing = row.missing(); !missing.empty()) {
            std::cout << "skipped, " << missing << ": " << row.name << "\n";
            continue;
        }
        EXPECT_EQ(WritableByOthers()(row.owner, row.group, row.mode), row.writableByOthers);
        // Giving a file to another owner needs root; without it the question by numbers above is
        // the whole test.
        if (::geteuid() != 0)
            continue;
        // The same read from a real file of that owner and group.
        test::TempDir dir;
        const auto file = dir / "file";
        // The stream is a temporary that closes at the end of the statement, so the file exists
        // with its content before its owner changes. The mode is set explicitly afterwards,
        // because the umask limits what a new file gets.
        std::ofstream(file) << "x";
        ASSERT_EQ(::chown(file.c_str(), row.owner, row.group), 0);
        ASSERT_EQ(::chmod(file.c_str(), row.mode), 0);
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        EXPECT_EQ(WritableByOthers()(info), row.writableByOthers);
    }
}

// Like `Row` but without `missing`: these rows run against databases written for them, so there is
// nothing the machine could lack.
struct FixtureRow {
    const char* name;
    uid_t owner;
    gid_t group;
    mode_t mode;
    bool writableByOthers;
};

/// Runs `check` in a child that sees `passwd` and `group` in place of the machine's databases (a mount
/// namespace of its own, so nothing changes outside it); its answers, one a character, or why it could not.
std::string withDatabases(const std::string& passwd, const std::string& group,
                          const std::function<std::string()>& check) {
    test::TempDir dir;
    std::ofstream(dir / "passwd") << passwd;
    std::ofstream(dir / "group") << group;
    int answer[2];
    // This text has 11 characters and the caller expects 9 answers, so it fails the caller's size
    // check and is printed there.
    if (::pipe2(answer, O_CLOEXEC) != 0)
        return "pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
        // The order is essential. The child gets its own mount namespace, then makes the whole
        // tree private, since mounts under a shared root would spread back to the parent, and only
        // then lays the two files over the real ones. The chain stops at the first failure.
        const bool isolated =
            ::unshare(CLONE_NEWNS) == 0 &&
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            ::mount((dir / "passwd").c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr) == 0 &&
            ::mount((dir / "group").c_str(), "/etc/group", nullptr, MS_BIND, nullptr) == 0;
        // The child leaves through `_exit`, which skips destructors and buffered output copied
        // from the parent; otherwise it could remove the folder or go on running tests.
        const std::string result = isolated ? check() : "no mount namespace of its own";
        (void)!::write(answer[1], result.data(), result.size());
        ::_exit(0);
    }
    ::close(answer[1]);
    // The parent has closed its copy of the writing end by now. While that were open, the read
    // loop would never see the end of the data. It collects pieces of up to 256 bytes, and the
    // child is reaped after that.
    std::string result;
    char buffer[256];
    for (ssize_t n; (n = ::read(answer[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, static_cast<std::size_t>(n));
    ::close(answer[0]);
    ::waitpid(child, nullptr, 0);
    return result;
}

// Member lists and shared primary groups this machine may lack, from databases made for the test.
TEST(WritableByOthers, OnlyAGroupOfTheOwnerAloneMayWrite) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a mount namespace of its own needs root";
    // Carol and dave share primary group 2003, and erin's group 2005 has no entry in the group
    // file below.
    const std::string passwd = "root:x:0:0::/root:/bin/sh\n"
                               "alice:x:2001:2001::/home/alice:/bin/sh\n"
                               "bob:x:2002:2002::/home/bob:/bin/sh\n"
                               "carol:x:2003:2003::/home/carol:/bin/sh\n"
                               "dave:x:2004:2003::/home/dave:/bin/sh\n"
                               "erin:x:2005:2005::/home/erin:/bin/sh\n";
    // Alice's group lists alice herself, bob's lists carol, and staff has alice as a supplementary
    // member. These are the cases the rows tell apart.
    const std::string group = "root:x:0:\n"
                              "staff:x:50:alice\n"
                              "alice:x:2001:alice\n"
                              "bob:x:2002:carol\n"
                              "carol:x:2003:\n";
    const FixtureRow rows[] = {
        {"root's private group", 0, 0, 0775, false},
        {"a private group that lists its owner", 2001, 2001, 0775, false},
        {"a private group, writable by others", 2001, 2001, 0757, true},
        {"a supplementary group of the owner", 2001, 50, 0775, true},
        {"a primary group that lists another member", 2002, 2002, 0775, true},
        {"a primary group that is another account's too", 2003, 2003, 0775, true},
        {"the same group for the other account", 2004, 2003, 0775, true},
        {"a primary group missing from the group database", 2005, 2005, 0775, true},
        {"a primary group that lists another member, without group write", 2002, 2002, 0755, false},
    };
    const std::string answers = withDatabases(passwd, group, [&] {
        std::string result;
        // Created inside the check, so after the mounts: what it reads comes from the replaced
        // databases. The result has one character a row, "001111110" when the expectations hold.
        WritableByOthers writableByOthers;
        for (const auto& row : rows)
            result += writableByOthers(row.owner, row.group, row.mode) ? '1' : '0';
        return result;
    });
    if (answers == "no mount namespace of its own")
        GTEST_SKIP() << answers;
    // Has to come before the loop, which indexes `answers` by row; a shorter text, such as an
    // error message, would be read past its end.
    ASSERT_EQ(answers.size(), std::size(rows)) << answers;
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(answers[i] == '1', rows[i].writableByOthers) << rows[i].name;
}

} // namespace
} // namespace lumaro
