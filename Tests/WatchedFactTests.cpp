#include "Bundles/PlistBundleReader.h"
#include "Posix/FactWatch.h"
#include "Posix/PathWatch.h"
#include "Posix/WatchedFact.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>

namespace lumaro {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// An age no test run reaches, so a second read in these tests can only come from a reported change
// or from having no places to watch.
constexpr auto never = std::chrono::hours(24);

TEST(PathWatch, AlongListsEveryFolderFromTheRoot) {
    struct Row {
        const char* path;
        std::vector<std::string> folders;
    };
    // Repeated and trailing slashes collapse, so "//a///b/" gives the same three folders as
    // "/a/b". A path that does not start at the root, the empty one included, gives no folders at
    // all.
    const std::vector<Row> rows = {
        {"/", {"/"}}, {"/a/b", {"/", "/a", "/a/b"}}, {"//a///b/", {"/", "/a", "/a/b"}}, {"a/b", {}}, {"", {}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(PathWatch::along(row.path), row.folders) << row.path;
}

// Writes the smallest property list that carries an identifier, replacing an earlier one. The
// stream is a temporary, so the file is written out and closed when the statement ends, before a
// test goes on to refresh the watch.
void writePlist(const fs::path& bundle, const std::string& identifier) {
    fs::create_directories(bundle / "Contents");
    std::ofstream(bundle / "Contents/Info.plist")
        << R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict><key>CFBundleIdentifier</key><string>)"
        << identifier << "</string></dict></plist>\n";
}

/// Only `dir` and the places inside it: the folders above, such as /tmp, change whenever other programs
/// work, which would read the fact again and hide a place that is missing.
std::vector<std::string> inside(const TempDir& dir, std::vector<std::string> places) {
    const std::string top = dir.path().string();
    // The slash after `top` matters: with a top of /tmp/a, the sibling /tmp/ab starts with the
    // same letters but is not inside it.
    std::erase_if(places,
                  [&](const std::string& place) { return place != top && !place.starts_with(top + "/"); });
    return places;
}

// Nothing is created for this path: the places must be named for a bundle that may not exist,
// since its later arrival is one of the changes to notice.
TEST(PlistBundleReader, PlacesAreTheBundleItsContentsItsInfoAndEveryFolderAbove) {
    EXPECT_EQ(PlistBundleReader().places("/Applications/Hub.app"),
              (std::vector<std::string>{"/", "/Applications", "/Applications/Hub.app",
                                        "/Applications/Hub.app/Contents",
                                        "/Applications/Hub.app/Contents/Info.plist"}));
    EXPECT_TRUE(PlistBundleReader().places("Hub.app").empty()) << "a relative path cannot be watched";
}

TEST(WatchedFact, ABundlesFactFollowsEveryChangeOnItsWay) {
    TempDir dir;
    // The bundle is reached through a link, as a bundle on another volume is.
    fs::create_directories(dir / "mnt/volume/Applications");
    fs::create_directory_symlink(dir / "mnt/volume/Applications", dir / "Applications");
    const fs::path bundle = dir / "Applications/Xcode.app/Contents/Applications/DeviceHub.app";
    const fs::path real = dir / "mnt/volume/Applications/Xcode.app/Contents/Applications/DeviceHub.app";
    const PlistBundleReader bundles;
    const auto watch = std::make_shared<FactWatch>();
    // The fact is true only if the bundle opens and carries the expected identifier, so a missing
    // bundle and a foreign one both read as false. Its places are limited to the test folder, and
    // its age never runs out, which leaves the watch as the only reason to read again.
    WatchedFact fact(
        watch,
        [&] {
            const auto info = bundles.open(bundle);
            return info && info->identifier == "com.apple.dt.Devices";
        },
        [&] { return inside(dir, bundles.places(bundle)); }, never);
    struct Step {
        const char* name;
        std::function<void()> change;
        bool expected;
    };
    // The steps build on each other and cannot be reordered: each starts from the disk state the
    // one before left. The renames and link changes leave the property list itself untouched, so
    // only a watch on the folders above it, on both sides of the link, can tell of them. The
    // values alternate from the first write on, so a kept old value fails at that very step.
    const std::vector<Step> steps = {
        {"nothing there", [] {}, false},
        {"an unrelated folder", [&] { fs::create_directories(dir / "Library"); }, false},
        {"the folders on the way", [&] { fs::create_directories(bundle.parent_path()); }, false},
        {"the bundle", [&] { writePlist(bundle, "com.apple.dt.Devices"); }, true},
        {"another identifier written", [&] { writePlist(bundle, "com.example.other"); }, false},
        {"the identifier back, written where the link leads",
         [&] { writePlist(real, "com.apple.dt.Devices"); }, true},
        {"a folder above renamed",
         [&] { fs::rename(dir / "Applications/Xcode.app", dir / "Applications/Xcode-old.app"); }, false},
        {"renamed back",
         [&] { fs::rename(dir / "Applications/Xcode-old.app", dir / "Applications/Xcode.app"); }, true},
        {"the folder the link leads to renamed",
         [&] { fs::rename(dir / "mnt/volume", dir / "mnt/volume-old"); }, false},
        {"renamed back", [&] { fs::rename(dir / "mnt/volume-old", dir / "mnt/volume"); }, true},
        {"the link removed", [&] { fs::remove(dir / "Applications"); }, false},
        {"the link made again",
         [&] { fs::create_directory_symlink(dir / "mnt/volume/Applications", dir / "Applications"); }, true},
        {"the bundle removed", [&] { fs::remove_all(real); }, false},
    };
    for (const Step& step : steps) {
        step.change();
        watch->refresh();
        EXPECT_EQ(fact.value(), step.expected) << step.name;
        // The second round has no change before it: the value must hold when the events are used
        // up, not just right after them.
        watch->refresh();
        EXPECT_EQ(fact.value(), step.expected) << step.name;
    }
}

TEST(WatchedFact, NothingChangedWhereItLooksNothingIsRead) {
    TempDir dir;
    fs::create_directories(dir / "watched");
    fs::create_directories(dir / "elsewhere");
    int reads = 0;
    const auto watch = std::make_shared<FactWatch>();
    // The comma expression counts the read and then returns true, so `reads` tells a kept value
    // from a fresh one, which the value alone could not.
    WatchedFact fact(
        watch, [&] { return ++reads, true; },
        [&] { return std::vector<std::string>{(dir / "watched").string()}; }, never);
    const auto look = [&] {
        watch->refresh();
        fact.value();
        return reads;
    };
    // The first look must read, since nothing is kept yet; the second is answered from what was
    // kept.
    EXPECT_EQ(look(), 1);
    EXPECT_EQ(look(), 1);
    std::ofstream(dir / "elsewhere/file") << "x";
    EXPECT_EQ(look(), 1) << "a change outside its folders is no reason to read";
    // Creating, writing and closing the file can report several events, yet all come before one
    // refresh and lead to one read: the count goes from 1 to 2 and stays there.
    std::ofstream(dir / "watched/file") << "x";
    EXPECT_EQ(look(), 2);
    EXPECT_EQ(look(), 2);
}

// The places are themselves read from disk, so they can be out of date before they are watched.
// Here cache/entry appears in that gap. The later write happens inside cache/entry and leaves
// cache itself unchanged, so it is noticed only if the places were listed again once the first
// watches stood.
TEST(WatchedFact, AFolderMadeWhileItsPlacesAreListedIsWatchedToo) {
    TempDir dir;
    fs::create_directory(dir / "cache");
    const auto watch = std::make_shared<FactWatch>();
    bool listed = false;
    WatchedFact fact(
        watch, [&] { return fs::exists(dir / "cache/entry/file"); },
        [&] {
            std::vector<std::string> places{dir.path().string(), (dir / "cache").string()};
            for (const auto& entry : fs::directory_iterator(dir / "cache"))
                places.push_back(entry.path().string());
            // Made after the listing and before any watch: no event tells of it.
            if (!std::exchange(listed, true))
                fs::create_directory(dir / "cache/entry");
            return places;
        },
        never);
    watch->refresh();
    EXPECT_FALSE(fact.value());
    std::ofstream(dir / "cache/entry/file") << "x";
    watch->refresh();
    EXPECT_TRUE(fact.value());
}

// The watch is not refreshed between the paired calls, so the second read in each half comes from
// the fact's own rules and not from a reported change.
TEST(WatchedFact, WithoutPlacesOrPastItsAgeItIsReadAgain) {
    int reads = 0;
    const auto watch = std::make_shared<FactWatch>();
    WatchedFact unwatched(
        watch, [&] { return ++reads, true; }, [] { return std::vector<std::string>{}; }, never);
    unwatched.value();
    unwatched.value();
    EXPECT_EQ(reads, 2) << "nothing says when it changes";

    TempDir dir;
    reads = 0;
    // With an age of zero seconds a kept value is already too old at the next call, even though
    // its folders are watched and unchanged.
    WatchedFact aged(
        watch, [&] { return ++reads, true; }, [&] { return PathWatch::along(dir.path().string()); },
        std::chrono::seconds(0));
    aged.value();
    aged.value();
    EXPECT_EQ(reads, 2) << "a mount, for one, is reported by no watch";
}

TEST(WatchedFact, PastItsAgeItsWatchesStandUnlessTheAnswerChangedUnseen) {
    TempDir dir;
    const auto watch = std::make_shared<FactWatch>();
    bool answer = true;
    int listings = 0;
    WatchedFact fact(
        watch, [&] { return answer; },
        [&] { return ++listings, std::vector<std::string>{dir.path().string()}; }, std::chrono::seconds(0));
    struct Step {
        const char* name;
        std::function<void()> change;
        bool expected;
        bool watchedAgain;
    };
    const std::vector<Step> steps = {
        {"first read", [] {}, true, true},
        {"read again past its age, nothing changed", [] {}, true, false},
        {"the answer changed where no watch looks", [&] { answer = false; }, false, true},
        {"a change reported", [&] { std::ofstream(dir / "file") << "x"; }, false, true},
        {"nothing changed since", [] {}, false, false},
    };
    for (const Step& step : steps) {
        const int before = listings;
        step.change();
        watch->refresh();
        EXPECT_EQ(fact.value(), step.expected) << step.name;
        EXPECT_EQ(listings > before, step.watchedAgain) << step.name;
    }
}

// Both facts hang on one watch. Reading the first after the refresh must not use up the change, or
// the second would keep its old value.
TEST(WatchedFact, AChangeTakenInByOneRefreshCountsForEveryFactOfTheWatch) {
    TempDir dir;
    const auto watch = std::make_shared<FactWatch>();
    const auto exists = [&](const char* name) {
        return std::make_shared<WatchedFact>(
            watch, [&dir, name] { return fs::exists(dir / name); },
            [&dir, name] { return PathWatch::along((dir / name).string()); }, never);
    };
    const auto a = exists("a"), b = exists("b");
    EXPECT_FALSE(a->value());
    EXPECT_FALSE(b->value());
    fs::create_directory(dir / "a");
    fs::create_directory(dir / "b");
    EXPECT_FALSE(a->value()) << "kept until a refresh takes the change in";
    watch->refresh();
    EXPECT_TRUE(a->value());
    EXPECT_TRUE(b->value());
}

} // namespace
} // namespace lumaro
