// The desktop's accessibility settings with fake settings programs on PATH: the current desktop's program
// first, any other known one next, failure only when none starts; the shell's settings action uses it.
#include "Posix/AccessibilitySettings.h"
#include "Qt/QtDesktopShell.h"
#include "Support/ScriptFile.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

using lumaro::AccessibilitySettings;
using lumaro::test::TempDir;
namespace fs = std::filesystem;

namespace {

/// A fake settings program that records its name and arguments in `<folder>/started` and stays a moment.
void fakeProgram(const fs::path& folder, const std::string& name) {
    lumaro::test::writeScript(folder / name, "echo \"${0##*/} $*\" >> '" + (folder / "started").string() +
                                                 "'\nexec sleep 1\n");
}

/// What the programs recorded, once something was recorded (within 5 s).
std::string started(const fs::path& folder) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!fs::exists(folder / "started") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The shell creates the file before echo has written to it, so existing does not yet mean
    // complete; the pause lets the line arrive.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // If the wait ran out, the stream does not open and the result is an empty string, so the
    // caller's comparison fails.
    std::ifstream in(folder / "started");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(AccessibilitySettings, OpensTheDesktopsOwnSettingsProgram) {
    struct Row {
        const char* name;
        const char* desktops;
        std::vector<std::string> installed;
        bool opened;
        std::string started;
    };
    // With all three installed, a row shows that the desktop decides, not what happens to be on
    // PATH.
    const std::vector<std::string> all{"gnome-control-center", "systemsettings",
                                       "xfce4-accessibility-settings"};
    // `started` is the exact record: name, space, arguments, line feed. "ubuntu:GNOME" is a
    // colon-separated list whose second entry is the known one.
    const Row rows[] = {
        {"GNOME", "GNOME", all, true, "gnome-control-center universal-access\n"},
        {"Ubuntu's GNOME", "ubuntu:GNOME", all, true, "gnome-control-center universal-access\n"},
        {"KDE Plasma", "KDE", all, true, "systemsettings kcm_access\n"},
        {"Xfce", "XFCE", all, true, "xfce4-accessibility-settings \n"},
        {"the name in other case", "xfce", all, true, "xfce4-accessibility-settings \n"},
        {"a desktop without its own, another one installed",
         "openbox",
         {"systemsettings"},
         true,
         "systemsettings kcm_access\n"},
        {"the desktop's program missing, another one installed",
         "GNOME",
         {"xfce4-accessibility-settings"},
         true,
         "xfce4-accessibility-settings \n"},
        {"no desktop named", "", {"gnome-control-center"}, true, "gnome-control-center universal-access\n"},
        {"none installed", "GNOME", {}, false, ""},
    };
    for (const Row& row : rows) {
        // A folder per row keeps one row's record from being read by the next.
        TempDir dir;
        const fs::path bin = dir / "bin";
        fs::create_directories(bin);
        for (const std::string& name : row.installed)
            fakeProgram(bin, name);
        // A relative entry and a folder without the programs come first and change nothing.
        const std::string path = "relative:" + (dir / "empty").string() + ":" + bin.string();
        EXPECT_EQ(AccessibilitySettings::open(row.desktops, path), row.opened) << row.name;
        // The record is awaited just for rows that should open something; asking in the other case
        // would spend the full 5 s on a file that must not appear.
        EXPECT_EQ(row.opened ? started(bin) : std::string(), row.started) << row.name;
        EXPECT_FALSE(fs::exists(bin / "started") && !row.opened) << row.name;
    }
}

TEST(AccessibilitySettings, OnlyRegularExecutableFilesInAbsoluteFolders) {
    TempDir dir;
    // A folder usually carries execute bits too, so a check of the permission alone would take
    // this one for the program.
    fs::create_directories(dir / "folder/gnome-control-center");
    lumaro::test::writeScript(dir / "plain/gnome-control-center", "exit 0\n");
    fs::permissions(dir / "plain/gnome-control-center", fs::perms::owner_read | fs::perms::owner_write);
    fakeProgram(dir / "real", "gnome-control-center");
    fs::create_directories(dir / "work");
    fakeProgram(dir / "work", "gnome-control-center");
    fakeProgram(dir / "work/bin", "gnome-control-center");
    const fs::path saved = fs::current_path();
    // Relative and empty PATH entries mean the current folder, so the test moves to where both
    // would hit a working program: "bin" finds work/bin, the empty entry between the two colons
    // finds work itself.
    fs::current_path(dir / "work");
    const auto found = AccessibilitySettings::find(
        "gnome-control-center", "bin::" + (dir / "folder").string() + ":" + (dir / "plain").string());
    // The current folder belongs to the whole process, so it is put back before anything is
    // checked.
    fs::current_path(saved);
    EXPECT_FALSE(found);
    // The file without execute permission is passed over and the search goes on to the next
    // folder.
    EXPECT_EQ(AccessibilitySettings::find("gnome-control-center",
                                          (dir / "plain").string() + ":" + (dir / "real").string()),
              dir / "real/gnome-control-center");
}

TEST(AccessibilitySettings, TheShellsSettingsActionOpensThem) {
    TempDir dir;
    fakeProgram(dir / "bin", "systemsettings");
    {
        const lumaro::test::ScopedEnv path("PATH", (dir / "bin").string());
        const lumaro::test::ScopedEnv desktop("XDG_CURRENT_DESKTOP", "KDE");
        EXPECT_TRUE(lumaro::QtDesktopShell().openSettings("x-apple.systempreferences:"));
    }
    EXPECT_EQ(started(dir / "bin"), "systemsettings kcm_access\n");
    // This folder is never created, so no known program can be found and the action has to report
    // failure.
    const lumaro::test::ScopedEnv path("PATH", (dir / "nothing").string());
    EXPECT_FALSE(lumaro::QtDesktopShell().openSettings("x-apple.systempreferences:"));
}

} // namespace
