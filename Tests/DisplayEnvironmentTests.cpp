// The session's display variables: read from the user manager's listing or our file, recorded atomically,
// and trusted from the support folder only as a private regular file of ours.
#include "DisplayEnvironment.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

using lumaro::DisplayEnvironment;
using Values = std::vector<std::pair<std::string, std::string>>;
namespace fs = std::filesystem;

namespace {

// `values` is an ordered list, so a row also fixes the order in which the variables come out,
// which is that of the text.
struct Listing {
    const char* name;
    std::string text;
    Values values;
};

class DisplayListings : public testing::TestWithParam<Listing> {};

TEST_P(DisplayListings, KeepsOnlyTheDisplayVariablesAsPlainText) {
    EXPECT_EQ(DisplayEnvironment::parse(GetParam().text).values, GetParam().values);
}

// Names must match exactly: HOME and DISPLAYX are dropped. In the $'...' form the escapes are
// resolved, so \x21 becomes an exclamation mark. A control character drops the variable whether it
// is written raw, like the tab, or as an escape. A missing closing quote and a \x with one digit
// count as broken, and an empty value is not kept.
INSTANTIATE_TEST_SUITE_P(
    Rows, DisplayListings,
    testing::Values(
        Listing{"UserManager",
                "HOME=/home/u\nLANG=C.UTF-8\nDISPLAY=:0\nXAUTHORITY=/run/user/1000/.mutter-Xwaylandauth.4D\n"
                "WAYLAND_DISPLAY=wayland-0\nXDG_RUNTIME_DIR=/run/user/1000\n"
                "DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/1000/bus\n",
                {{"DISPLAY", ":0"},
                 {"XAUTHORITY", "/run/user/1000/.mutter-Xwaylandauth.4D"},
                 {"WAYLAND_DISPLAY", "wayland-0"},
                 {"XDG_RUNTIME_DIR", "/run/user/1000"},
                 {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus"}}},
        Listing{"QuotedBySystemd",
                "XAUTHORITY=$'/home/u/my \\'x\\' auth\\x21'\nDISPLAY=:1",
                {{"XAUTHORITY", "/home/u/my 'x' auth!"}, {"DISPLAY", ":1"}}},
        Listing{
            "ControlCharactersRefused", "DISPLAY=$'a\\nb'\nXAUTHORITY=a\tb\nWAYLAND_DISPLAY=$'a\\x01'\n", {}},
        Listing{"BrokenQuoting", "DISPLAY=$'unterminated\nXAUTHORITY=$'\\x4'\n", {}},
        Listing{"EmptyAndNamelessLines", "DISPLAY=\n=:0\nDISPLAY\n\nDISPLAYX=:2\n", {}},
        Listing{"TheLastOfTwoWins", "DISPLAY=:0\nDISPLAY=:3\n", {{"DISPLAY", ":3"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DisplayEnvironment, RecordReplacesTheFileWholeWithAPrivateOne) {
    lumaro::test::TempDir folder;
    const auto file = folder / std::string(DisplayEnvironment::fileName);
    std::ofstream(file) << "DISPLAY=:9\n";
    // The old file starts open to everybody, so the mode checked below cannot be inherited from
    // it.
    fs::permissions(file, fs::perms::all);
    struct stat before {};
    ASSERT_EQ(lstat(file.c_str(), &before), 0);
    const DisplayEnvironment session{{{"DISPLAY", ":0"}, {"XAUTHORITY", "/tmp/a"}}};
    ASSERT_TRUE(session.record(folder.path().string()));
    struct stat after {};
    ASSERT_EQ(lstat(file.c_str(), &after), 0);
    // The inode tells the two ways of writing apart: rewriting in place would keep the old number.
    EXPECT_NE(after.st_ino, before.st_ino) << "a new file renamed into place, never rewritten";
    // The mask includes the set-user, set-group and sticky bits, so these have to be clear too.
    EXPECT_EQ(after.st_mode & 07777, 0600u);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1)
        << "no temporary file left";
    // Reading back closes the circle: the recorded file passes the reader's own checks and gives
    // the same values in the same order.
    const auto read = DisplayEnvironment::recorded(folder.path().string());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->values, session.values);
}

// `plant` receives the path that will be read and a second folder for anything that must lie
// outside the first. `rootOnly` marks a row that needs the right to change a file's owner.
struct Planted {
    const char* name;
    std::function<void(const fs::path& file, const fs::path& elsewhere)> plant;
    bool trusted;
    bool rootOnly = false;
};

class PlantedFiles : public testing::TestWithParam<Planted> {};

TEST_P(PlantedFiles, OnlyAPrivateRegularFileOfOursIsRead) {
    if (GetParam().rootOnly && geteuid() != 0)
        GTEST_SKIP() << "needs root to give the file to another user";
    lumaro::test::TempDir folder, elsewhere;
    const auto file = folder / std::string(DisplayEnvironment::fileName);
    GetParam().plant(file, elsewhere.path());
    // A plain open of a pipe for reading waits until a writer appears, so the time limit matters
    // for the Pipe row.
    const auto began = std::chrono::steady_clock::now();
    const auto read = DisplayEnvironment::recorded(folder.path().string());
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(1)) << "never blocks";
    EXPECT_EQ(read.has_value(), GetParam().trusted);
}

// The mode is set explicitly to 0600, since that of a newly created file depends on the umask.
void privateFile(const fs::path& file, const std::string& text) {
    std::ofstream(file) << text;
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
}

// Most refused rows begin with content or a mode that would be accepted and spoil one property, so
// a failing row points to the check concerned.
INSTANTIATE_TEST_SUITE_P(
    Rows, PlantedFiles,
    testing::Values(
        Planted{"Private", [](const fs::path& f, const fs::path&) { privateFile(f, "DISPLAY=:0\n"); }, true},
        Planted{"Missing", [](const fs::path&, const fs::path&) {}, false},
        Planted{"ReadableByOthers",
                [](const fs::path& f, const fs::path&) {
                    privateFile(f, "DISPLAY=:0\n");
                    // Adds one bit to 0600, giving 0604; a single read permission for others is
                    // enough to refuse the file.
                    fs::permissions(f, fs::perms::others_read, fs::perm_options::add);
                },
                false},
        Planted{"LinkToAPrivateFile",
                [](const fs::path& f, const fs::path& elsewhere) {
                    // The target would be accepted if it stood in the folder itself, so the
                    // refusal is due to the link.
                    privateFile(elsewhere / "x", "DISPLAY=:0\n");
                    fs::create_symlink(elsewhere / "x", f);
                },
                false},
        Planted{"Pipe", [](const fs::path& f, const fs::path&) { mkfifo(f.c_str(), 0600); }, false},
        Planted{"Folder", [](const fs::path& f, const fs::path&) { fs::create_directory(f); }, false},
        Planted{"TooLarge",
                [](const fs::path& f, const fs::path&) { privateFile(f, std::string(20000, 'x')); }, false},
        Planted{"AnotherOwner",
                [](const fs::path& f, const fs::path&) {
                    // Written first and given away afterwards, so the content and mode stay those
                    // of the accepted row and the owner alone differs.
                    privateFile(f, "DISPLAY=:0\n");
                    (void)!chown(f.c_str(), 65534, 65534);
                },
                false, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
