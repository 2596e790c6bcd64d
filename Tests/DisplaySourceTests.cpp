// Screen files, the display rules and the Qt display source on the offscreen platform.
#include "Fakes/FakeDisplaySource.h"
#include "Qt/DisplayUuid.h"
#include "Qt/QtDisplaySource.h"
#include "Qt/ScreenEntry.h"
#include "Qt/ScreenFile.h"
#include "Support/ScreenFixture.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace lumaro;
using lumaro::test::ScopedEnv;
using lumaro::test::ScreenFixture;
using lumaro::test::TempDir;

namespace {

// Checks the path from a JSON screen description to the ScreenInfo list that a display source
// hands out. Text is decoded into ScreenEntry values, which keep top-left coordinates and leave
// absent fields unset; ScreenEntry::infos then turns them into y-up frames measured from the first
// entry's bottom left corner and fills the gaps by rule. QtDisplaySource is tried both with a
// screen file and with the running Qt application, where another screen is primary and the numbers
// differ. The tests without a file need that application already started on the offscreen
// platform.
const std::string hdmiUuid = "69A0C012-A6D1-51E7-9E7E-86F5E1CF4F38"; // uuid5(URL, "name:HDMI-1")

// What the standard fixture must turn into, with its first screen as primary. The y-up value is
// the primary screen's bottom minus the rectangle's own bottom: the usable area {0, 33, 1512, 949}
// ends at 982, giving 982 - 982 = 0, and HDMI-1 ends at 1080, giving 982 - 1080 = -98.
std::vector<ScreenInfo> standardScreens() {
    return {
        {"eDP-1", {0, 0, 1512, 982}, {0, 0, 1512, 949}, "37D8832A-2D66-02CA-B9F7-8F30A301B230", true, false},
        {"HDMI-1", {1512, -98, 1920, 1080}, {1512, -98, 1920, 1080}, hdmiUuid, false, false},
    };
}

// Leaves the optional fields unset, so the default rules apply unless a test fills them in.
ScreenEntry entry(const std::string& name, const Rect& geometry) {
    ScreenEntry e;
    e.name = name;
    e.geometry = geometry;
    return e;
}

} // namespace

TEST(ScreenFileTests, RefusesFilesThatDoNotDescribeScreens) {
    struct Row {
        const char* name;
        const char* text;
    };
    // The oversized numbers are valid JSON, so they must be refused by range and not by the
    // parser. The last row has a good first screen: one bad entry refuses the whole file instead
    // of being skipped.
    const Row rows[] = {
        {"not JSON", "screens"},
        {"an array", "[]"},
        {"no screens key", R"({"displays":[]})"},
        {"no screens", R"({"screens":[]})"},
        {"screen not an object", R"({"screens":[3]})"},
        {"no name", R"({"screens":[{"x":0,"y":0,"width":10,"height":10}]})"},
        {"empty name", R"({"screens":[{"name":"","x":0,"y":0,"width":10,"height":10}]})"},
        {"no height", R"({"screens":[{"name":"A","x":0,"y":0,"width":10}]})"},
        {"zero width", R"({"screens":[{"name":"A","x":0,"y":0,"width":0,"height":10}]})"},
        {"coordinate as text", R"({"screens":[{"name":"A","x":"0","y":0,"width":10,"height":10}]})"},
        {"huge width", R"({"screens":[{"name":"A","x":0,"y":0,"width":10000000000,"height":10}]})"},
        {"huge unsigned x",
         R"({"screens":[{"name":"A","x":18446744073709551615,"y":0,"width":10,"height":10}]})"},
        {"exponent height", R"({"screens":[{"name":"A","x":0,"y":0,"width":10,"height":1e300}]})"},
        {"negative height", R"({"screens":[{"name":"A","x":0,"y":0,"width":10,"height":-1}]})"},
        {"visible without size",
         R"({"screens":[{"name":"A","x":0,"y":0,"width":10,"height":10,"visible":{"x":0,"y":0}}]})"},
        {"uuid a number", R"({"screens":[{"name":"A","x":0,"y":0,"width":10,"height":10,"uuid":7}]})"},
        {"builtin as text",
         R"({"screens":[{"name":"A","x":0,"y":0,"width":10,"height":10,"builtin":"yes"}]})"},
        {"second screen bad",
         R"({"screens":[{"name":"A","x":0,"y":0,"width":10,"height":10},{"name":"B","x":0,"y":0}]})"},
    };
    for (const Row& row : rows) {
        std::string error;
        EXPECT_FALSE(ScreenFile::decode(row.text, error)) << row.name;
        EXPECT_FALSE(error.empty()) << row.name;
    }
}

TEST(ScreenFileTests, ReadsEveryFieldInTheFilesOrder) {
    const ScreenFixture fixture;
    const ScreenFile file = fixture.file();
    EXPECT_EQ(file.path, fixture.path());
    ASSERT_EQ(file.screens.size(), 2u);
    const ScreenEntry& first = file.screens[0];
    EXPECT_EQ(first.name, "eDP-1");
    EXPECT_EQ(first.geometry, (Rect{0, 0, 1512, 982}));
    // Still top-left here: the 33 points are missing at the top. The flip to y-up happens later,
    // in infos.
    EXPECT_EQ(first.available, (Rect{0, 33, 1512, 949}));
    EXPECT_EQ(first.uuid, "37D8832A-2D66-02CA-B9F7-8F30A301B230");
    EXPECT_EQ(first.builtin, true);
    // Unset is not the same as false: an unset value lets infos compare frames, while a stated
    // false overrules that comparison.
    EXPECT_EQ(first.mirrored, std::nullopt);
    const ScreenEntry& second = file.screens[1];
    EXPECT_EQ(second.name, "HDMI-1");
    EXPECT_EQ(second.geometry, (Rect{1512, 0, 1920, 1080}));
    EXPECT_EQ(second.available, std::nullopt);
    EXPECT_EQ(second.uuid, std::nullopt);
    EXPECT_EQ(second.builtin, std::nullopt);
}

TEST(ScreenFileTests, UuidIsUpperCasedAndNullOrEmptyMeansNone) {
    std::string error;
    const auto screens = ScreenFile::decode(R"({"screens":[
        {"name":"A","x":0,"y":0,"width":10,"height":10,"uuid":"37d8832a-2d66-02ca-b9f7-8f30a301b230"},
        {"name":"B","x":0,"y":0,"width":10,"height":10,"uuid":null},
        {"name":"C","x":0,"y":0,"width":10,"height":10,"uuid":""}]})",
                                            error);
    ASSERT_TRUE(screens) << error;
    EXPECT_EQ((*screens)[0].uuid, "37D8832A-2D66-02CA-B9F7-8F30A301B230");
    // A stated null is kept as an empty string, whereas a missing key stays unset. The difference
    // matters in infos, which derives a uuid for the missing key but leaves this display without
    // one.
    EXPECT_EQ((*screens)[1].uuid, "");
    EXPECT_EQ((*screens)[2].uuid, "");
    const auto infos = ScreenEntry::infos(*screens);
    EXPECT_EQ(infos[1].uuid, std::nullopt);
    EXPECT_EQ(infos[2].uuid, std::nullopt);
}

// Empty arguments occur both when the variable is unset and when its file can't be read; only the
// error text tells the two apart. Each block ends its ScopedEnv before the next one sets the same
// variable.
TEST(ScreenFileTests, PlatformArgumentsFollowTheEnvironment) {
    {
        const ScopedEnv unset(ScreenFile::variable, std::nullopt);
        std::string error;
        EXPECT_TRUE(ScreenFile::platformArguments(error).empty());
        EXPECT_TRUE(error.empty());
    }
    {
        const ScreenFixture fixture;
        const ScopedEnv set(ScreenFile::variable, fixture.path());
        std::string error;
        EXPECT_EQ(ScreenFile::platformArguments(error),
                  (std::vector<std::string>{"-platform", "offscreen:configfile=" + fixture.path()}));
        EXPECT_TRUE(error.empty());
    }
    {
        const ScopedEnv missing(ScreenFile::variable, "/nonexistent/screens.json");
        std::string error;
        EXPECT_TRUE(ScreenFile::platformArguments(error).empty());
        EXPECT_FALSE(error.empty());
    }
}

TEST(ScreenFileTests, RefusesAPathQtWouldCutAtTheColon) {
    const TempDir dir;
    const auto path = dir / "a:b.json";
    // The content is valid, so only the path can cause the refusal. The temporary stream closes at
    // the end of this statement, which puts the text on disk before it is read.
    std::ofstream(path) << ScreenFixture::standard;
    std::string error;
    EXPECT_FALSE(ScreenFile::read(path.string(), error));
    EXPECT_FALSE(error.empty());
}

TEST(ScreenFileTests, RelativePathBecomesAbsolute) {
    const ScreenFixture fixture;
    const auto cwd = std::filesystem::current_path();
    // The working folder belongs to the whole process, so it is put back right after the read and
    // before the ASSERT, which would leave the test early on failure.
    std::filesystem::current_path(std::filesystem::path(fixture.path()).parent_path());
    std::string error;
    const auto file = ScreenFile::read("screens.json", error);
    std::filesystem::current_path(cwd);
    ASSERT_TRUE(file) << error;
    EXPECT_EQ(file->path, fixture.path());
}

// With the first three arguments empty, the key is made from the output name. The second call uses
// the same output name but has EDID values, and so must give a different uuid.
TEST(DisplayRulesTests, UuidIsVersionFiveOfEdidOrName) {
    // Expected values as Python's uuid.uuid5(uuid.NAMESPACE_URL, key) gives them, upper-cased.
    EXPECT_EQ(displayUuid("", "", "", "HDMI-1"), hdmiUuid);
    EXPECT_EQ(displayUuid("DEL", "DELL U2720Q", "ABC123", "HDMI-1"), "34449824-2331-546A-9078-7FDCD4FECE0C");
}

TEST(DisplayRulesTests, BuiltinByOutputName) {
    struct Row {
        const char* name;
        bool builtin;
    };
    // The name must begin with a known panel prefix in exact case: "Virtual-eDP" only contains one
    // and "edp-1" differs in case, so both are external. A number after the prefix is not needed.
    const Row rows[] = {{"eDP-1", true},  {"eDP", true},          {"LVDS1", true},
                        {"DSI-1", true},  {"HDMI-1", false},      {"DP-1", false},
                        {"edp-1", false}, {"Virtual-eDP", false}, {"", false}};
    for (const Row& row : rows)
        EXPECT_EQ(ScreenEntry::builtinName(row.name), row.builtin) << row.name;
}

TEST(DisplayRulesTests, FramesAreYUpAgainstThePrimaryScreen) {
    // The primary screen sits right of and lower than the other in root coordinates.
    ScreenEntry primary = entry("HDMI-1", {1512, 100, 1920, 1080});
    primary.available = Rect{1512, 125, 1920, 1000};
    ScreenEntry left = entry("eDP-1", {0, 0, 1512, 982});
    // The primary screen is whichever entry comes first, not the one at the root origin; here the
    // origin belongs to the second entry.
    const auto infos = ScreenEntry::infos({primary, left});
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[0].frame, (Rect{0, 0, 1920, 1080}));
    // 55 points at the bottom of the primary screen are taken by a panel.
    EXPECT_EQ(infos[0].visible, (Rect{0, 55, 1920, 1000}));
    // The primary screen's bottom is 100 + 1080 = 1180 and this screen's is 982, so y = 1180 - 982
    // = 198. x is 0 - 1512 because the primary screen's left edge becomes zero.
    EXPECT_EQ(infos[1].frame, (Rect{-1512, 198, 1512, 982}));
    // Without an available rectangle the whole frame counts as visible.
    EXPECT_EQ(infos[1].visible, infos[1].frame);
    EXPECT_TRUE(infos[1].builtin);
    EXPECT_FALSE(infos[0].builtin);
}

TEST(DisplayRulesTests, ScreensWithTheSameFrameAreMirrored) {
    const ScreenEntry a = entry("eDP-1", {0, 0, 1920, 1080});
    const ScreenEntry b = entry("HDMI-1", {0, 0, 1920, 1080});
    const ScreenEntry c = entry("DP-1", {1920, 0, 1920, 1080});
    // Placed at 3840, clear of the other three, so only the stated flag can make it mirrored.
    ScreenEntry stated = c;
    stated.name = "DP-2";
    stated.geometry.x = 3840;
    stated.mirrored = true;
    // Shares its frame with the first screen but says it is not mirrored; the stated value must
    // win over the comparison.
    ScreenEntry denied = b;
    denied.mirrored = false;
    const auto infos = ScreenEntry::infos({a, b, c, stated});
    EXPECT_TRUE(infos[0].mirrored);
    EXPECT_TRUE(infos[1].mirrored);
    // Equal size alone is not mirroring: this screen starts at 1920, so its frame differs from the
    // first two.
    EXPECT_FALSE(infos[2].mirrored);
    EXPECT_TRUE(infos[3].mirrored);
    EXPECT_FALSE(ScreenEntry::infos({a, denied})[1].mirrored);
}

// Frames are measured from the first entry, so an empty list has no reference and must be handled
// before one is looked up.
TEST(DisplayRulesTests, NoScreensGiveNoInfos) {
    EXPECT_TRUE(ScreenEntry::infos({}).empty());
}

TEST(QtDisplaySourceTests, ScreenFileGivesItsScreensInOrder) {
    const ScreenFixture fixture;
    const QtDisplaySource source(fixture.file());
    EXPECT_EQ(source.screens(), standardScreens());
}

TEST(QtDisplaySourceTests, FromEnvironmentReadsTheNamedFile) {
    // One screen with a name of its own, so the result can't be mistaken for the standard screens
    // the test program itself runs on.
    const ScreenFixture fixture(R"({"screens":[{"name":"Solo","x":0,"y":0,"width":800,"height":600}]})");
    const ScopedEnv set(ScreenFile::variable, fixture.path());
    const auto screens = QtDisplaySource::fromEnvironment()->screens();
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0].name, "Solo");
}

TEST(QtDisplaySourceTests, QtScreensComePrimaryFirstWithYUpFrames) {
    // This program runs on the offscreen platform with the standard file, whose last screen Qt makes the
    // primary one. Qt knows no visible frame or uuid of its own there.
    const QtDisplaySource qt;
    // HDMI-1 is now the reference, so eDP-1 gets y = 1080 - 982 = 98 and x = 0 - 1512. Its visible
    // frame is the full frame and its uuid comes from its name, unlike the values that the file
    // states for it.
    const std::vector<ScreenInfo> expected{
        {"HDMI-1", {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, hdmiUuid, false, false},
        {"eDP-1",
         {-1512, 98, 1512, 982},
         {-1512, 98, 1512, 982},
         displayUuid("", "", "", "eDP-1"),
         true,
         false},
    };
    EXPECT_EQ(qt.screens(), expected);
}

TEST(QtDisplaySourceTests, WindowFramesAreTopLeftInTheWindowSystem) {
    const ScreenFixture fixture;
    const QtDisplaySource file(fixture.file());
    const QtDisplaySource qt;
    struct Row {
        const char* name;
        // A reference to the base type lets one table cover both sources; they are declared above
        // it because they must outlive the rows.
        const DisplaySource& source;
        Rect global;
        Rect window;
        /// Top left at the primary screen's top left, wherever the window system puts that screen.
        Rect desktop;
    };
    // Worked for the first row: the primary height is 982, so the top is 982 - (82 + 300) = 600.
    // For the last row it is 1080 - (198 + 300) = 582; x = -1412 stays as it is on the desktop,
    // but becomes -1412 + 1512 = 100 in the window system.
    const Row rows[] = {
        // The first screen of the file is at the window system's origin.
        {"file, first screen", file, {100, 82, 400, 300}, {100, 600, 400, 300}, {100, 600, 400, 300}},
        {"file, second screen", file, {1612, 0, 400, 300}, {1612, 682, 400, 300}, {1612, 682, 400, 300}},
        // Qt's primary screen lies at 1512, 0 of the window system.
        {"qt, primary screen", qt, {0, 0, 1920, 1080}, {1512, 0, 1920, 1080}, {0, 0, 1920, 1080}},
        {"qt, other screen", qt, {-1412, 198, 400, 300}, {100, 582, 400, 300}, {-1412, 582, 400, 300}},
    };
    for (const Row& row : rows) {
        // Each mapping is checked together with its inverse, so an offset applied in one direction
        // only would show up.
        EXPECT_EQ(row.source.windowFrame(row.global), row.window) << row.name;
        EXPECT_EQ(row.source.globalFrame(row.window), row.global) << row.name;
        EXPECT_EQ(row.source.desktopFrame(row.global), row.desktop) << row.name;
        EXPECT_EQ(row.source.globalFromDesktop(row.desktop), row.global) << row.name;
    }
}

TEST(DisplaySourceTests, FakeSourcesFlipAtTheFirstScreensTop) {
    // The fake has no window system behind it and flips with the first screen's height alone: 982
    // - (82 + 300) = 600, and the same sum brings 600 back to 82.
    const lumaro::test::FakeDisplaySource fake(standardScreens());
    EXPECT_EQ(fake.windowFrame({100, 82, 400, 300}), (Rect{100, 600, 400, 300}));
    EXPECT_EQ(fake.globalFrame({100, 600, 400, 300}), (Rect{100, 82, 400, 300}));
}
