// Profile folders left behind in the temporary folder: which ones the start-up clean-up removes and how.
#include "Posix/ChildProcess.h"
#include "Posix/StaleProfiles.h"
#include "Support/TestSupport.h"
#include "Uuid.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>
#include <iostream>
#include <thread>

namespace lumaro {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Builds entries in a scratch folder, runs StaleProfiles::remove over it and compares the returned
// names with what is left on disk. The table test gives each entry its own folder and changes one
// property of an otherwise removable profile. The second test keeps a process alive whose
// arguments name the profile, expects the profile to stay, then ends the process and expects it to
// go. Both rely on back-dating as the last change to a folder, because creating anything inside it
// makes it look recent again.
void age(const fs::path& path) {
    const timespec times[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
    // A failed ASSERT leaves only this function; the caller carries on with an entry that is not
    // back-dated, and the test is still marked as failed.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

/// A left-behind profile as a browser leaves it: files, a nested folder, Chromium's singleton links, and a
/// link to a folder outside that must survive. Mode 0700, last changed an hour ago.
fs::path profile(const fs::path& tmp, const fs::path& outside, const std::string& name) {
    const auto folder = tmp / name;
    // Also creates `tmp` and the profile folder itself; the second test depends on this, as it
    // never creates `tmp`.
    fs::create_directories(folder / "Default/Cache/index-dir");
    std::ofstream(folder / "Default/Cache/index-dir/the-real-index") << "x";
    std::ofstream(folder / "DevToolsActivePort") << "9222\n/devtools/browser/x\n";
    // The target does not exist, so this link dangles: only a check of the link itself can see it.
    fs::create_symlink("host-1234", folder / "SingletonLock");
    fs::create_directory_symlink(outside, folder / "Outside");
    ::chmod(folder.c_str(), 0700);
    // Must follow every creation above, since each new entry directly in the folder resets its
    // modification time. Only the top folder is back-dated, not what lies inside.
    age(folder);
    return folder;
}

std::string fresh() {
    return "Lumaro-" + Uuid::random().text();
}

struct Row {
    const char* name;
    /// Makes one entry in the temporary folder; gives its name.
    std::function<std::string(const fs::path& tmp, const fs::path& outside)> arrange;
    // Decides two checks: whether the returned list holds the name, and whether the entry is gone
    // from disk.
    bool removed;
    bool needsRoot = false;
};

TEST(StaleProfiles, OnlyOurOwnLeftBehindFoldersGoAndNothingIsFollowed) {
    const Row rows[] = {
        {"left behind",
         [](const fs::path& t, const fs::path& o) { return profile(t, o, fresh()).filename(); }, true},
        {"made a moment ago",
         [](const fs::path& t, const fs::path&) {
             // Name and mode are those of a removable profile; the missing call to age is what
             // should keep it.
             const auto name = fresh();
             fs::create_directory(t / name);
             ::chmod((t / name).c_str(), 0700);
             return name;
         },
         false},
        {"lower-case name",
         [](const fs::path& t, const fs::path& o) {
             auto name = fresh();
             for (auto& c : name)
                 c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
             // Puts the seven characters of the prefix back, so only the UUID part is in lower
             // case.
             name.replace(0, 7, "Lumaro-");
             return profile(t, o, name).filename();
         },
         false},
        {"not a UUID",
         [](const fs::path& t, const fs::path& o) { return profile(t, o, "Lumaro-1234").filename(); }, false},
        {"readable by others",
         [](const fs::path& t, const fs::path& o) {
             // The mode is changed after back-dating, which is harmless: chmod leaves the
             // modification time alone.
             const auto folder = profile(t, o, fresh());
             ::chmod(folder.c_str(), 0755);
             return folder.filename();
         },
         false},
        {"another user's",
         [](const fs::path& t, const fs::path& o) {
             const auto folder = profile(t, o, fresh());
             EXPECT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
             return folder.filename();
         },
         false, true},
        {"a link to a left-behind folder",
         [](const fs::path& t, const fs::path& o) {
             // The real profile lies in `outside` and would qualify by name, mode and age. Its own
             // inner link points back to `outside`, a loop for anything that follows links.
             const auto real = profile(o, o, fresh());
             const auto name = fresh();
             fs::create_directory_symlink(real, t / name);
             return name;
         },
         false},
        {"a file",
         [](const fs::path& t, const fs::path&) {
             const auto name = fresh();
             std::ofstream(t / name) << "x";
             ::chmod((t / name).c_str(), 0700);
             age(t / name);
             return name;
         },
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.needsRoot && ::geteuid() != 0) {
            std::cout << "skipped without root: " << row.name << "\n";
            continue;
        }
        // A new folder for each row, so an entry that one row leaves in place cannot appear in the
        // next row's result.
        test::TempDir dir;
        const auto tmp = dir / "tmp";
        const auto outside = dir / "outside";
        fs::create_directories(tmp);
        fs::create_directories(outside);
        std::ofstream(outside / "keep") << "x";
        const auto name = row.arrange(tmp, outside);
        const auto removed = StaleProfiles::remove(tmp);
        EXPECT_EQ(removed, row.removed ? std::vector<std::string>{name} : std::vector<std::string>{});
        // symlink_status looks at the entry itself; for the link row, a plain exists would answer
        // for the target.
        EXPECT_EQ(fs::exists(fs::symlink_status(tmp / name)), !row.removed);
        EXPECT_TRUE(fs::exists(outside / "keep")) << "nothing outside is touched";
        // Whatever a link pointed at is still whole.
        for (const auto& entry : fs::recursive_directory_iterator(outside))
            if (entry.path().filename() == "the-real-index")
                EXPECT_TRUE(fs::is_regular_file(entry.path()));
    }
}

TEST(StaleProfiles, AFolderStaysWhileAProcessNamesIt) {
    test::TempDir dir;
    const auto tmp = dir / "tmp";
    const auto outside = dir / "outside";
    fs::create_directories(outside);
    const auto folder = profile(tmp, outside, fresh());
    // The browser's own spelling: its profile as an argument among others (the ':' keeps the shell from
    // replacing itself with sleep, which would drop the argument).
    int error = 0;
    // After -c and its command, the shell takes "chrome" as $0 and the profile argument as $1. It
    // uses neither, but both stay on its command line.
    auto browser = ChildProcess::launch(
        "/bin/sh", {"-c", "sleep 30; :", "chrome", "--user-data-dir=" + folder.string()}, error);
    ASSERT_TRUE(browser) << error;
    // Waits up to 200 times 10 ms, about 2 s, until the argument is listed; a removal before that
    // could find no process naming the folder.
    for (int wait = 0; wait < 200; ++wait) {
        const auto lines = StaleProfiles::mentions();
        ASSERT_TRUE(lines);
        if (std::any_of(lines->begin(), lines->end(),
                        [&](const std::string& l) { return l.find(folder.filename().string()) != l.npos; }))
            break;
        std::this_thread::sleep_for(10ms);
    }
    // A connection file naming a process that runs but is not its browser changes nothing.
    std::ofstream(folder / "connection.json") << R"({"pid":)" << ::getpid() << "}";
    // Creating connection.json renewed the folder's time. Without this call the folder could stay
    // just for being recent, and the next check would prove nothing about the process.
    age(folder);
    EXPECT_TRUE(StaleProfiles::remove(tmp).empty());
    EXPECT_TRUE(fs::exists(folder));

    browser->kill();
    for (int wait = 0; wait < 200 && !browser->terminated(); ++wait)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(browser->terminated());
    // connection.json still names this running test process, yet the folder goes: only the
    // argument had held it.
    EXPECT_EQ(StaleProfiles::remove(tmp), std::vector<std::string>{folder.filename().string()});
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::exists(outside)) << "the link inside was removed as a link";
}

} // namespace
} // namespace lumaro
