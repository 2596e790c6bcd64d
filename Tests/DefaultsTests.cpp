// User defaults: one INI file per suite under the configuration folder, on disk after every write.
#include "Qt/Defaults.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace lumaro;
using lumaro::test::ScopedEnv;
using lumaro::test::TempDir;

namespace {

// A file that cannot be opened gives an empty text, so the searches in it fail and no exception is
// thrown.
std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Defaults, FileFollowsXdgConfigHomeElseHome) {
    TempDir dir;
    {
        // The inner block ends this setting before the HOME cases below, which need the variable
        // absent or unusable.
        ScopedEnv xdg("XDG_CONFIG_HOME", (dir / "config").string());
        EXPECT_EQ(Defaults::path("app.lumaro.Lumaro"),
                  (dir / "config").string() + "/Lumaro/app.lumaro.Lumaro.ini");
    }
    ScopedEnv home("HOME", dir.path().string());
    // An unset variable and a relative path are treated alike: both lead to .config under HOME.
    for (const std::optional<std::string>& xdg :
         {std::optional<std::string>{}, std::optional<std::string>{"rel"}}) {
        ScopedEnv unset("XDG_CONFIG_HOME", xdg);
        EXPECT_EQ(Defaults::path("app.lumaro.Lumaro.probe"),
                  dir.path().string() + "/.config/Lumaro/app.lumaro.Lumaro.probe.ini");
    }
}

TEST(Defaults, WritesReachTheFileAtOnceUnderGeneral) {
    TempDir dir;
    ScopedEnv xdg("XDG_CONFIG_HOME", dir.path().string());
    Defaults defaults("app.lumaro.Lumaro");
    EXPECT_FALSE(defaults.contains("launchedBefore"));
    // A missing key reads as false, so only contains() can tell it from a stored false. For texts
    // the empty optional marks the absence.
    EXPECT_FALSE(defaults.flag("launchedBefore"));
    EXPECT_EQ(defaults.string("selectedDisplayUUID"), std::nullopt);

    ASSERT_TRUE(defaults.set("launchedBefore", true));
    // The type is spelled out because C++ converts a bare literal, being a pointer, to bool in
    // preference to std::string.
    ASSERT_TRUE(defaults.set("selectedDisplayUUID", std::string("6F9619FF-8B86-D011-B42D-00C04FC964FF")));
    // Read back from disk while the writer still lives: nothing waits for a later flush.
    const std::string text = slurp(Defaults::path("app.lumaro.Lumaro"));
    EXPECT_NE(text.find("[General]"), std::string::npos) << text;
    EXPECT_NE(text.find("launchedBefore=true"), std::string::npos) << text;
    EXPECT_NE(text.find("selectedDisplayUUID=6F9619FF-8B86-D011-B42D-00C04FC964FF"), std::string::npos)
        << text;

    // A second object on the same suite, opened while the first is alive, has to see its values.
    Defaults again("app.lumaro.Lumaro");
    EXPECT_TRUE(again.flag("launchedBefore"));
    EXPECT_EQ(again.string("selectedDisplayUUID"), "6F9619FF-8B86-D011-B42D-00C04FC964FF");
    EXPECT_FALSE(Defaults("app.lumaro.Lumaro.probe").contains("selectedDisplayUUID"))
        << "suites are separate";
}

TEST(Defaults, ScriptWrittenFileIsRead) {
    TempDir dir;
    ScopedEnv xdg("XDG_CONFIG_HOME", dir.path().string());
    // The stream below does not create folders, so the parent has to exist first.
    std::filesystem::create_directories(dir / "Lumaro");
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // Defaults opens the file.
    std::ofstream(dir / "Lumaro/app.lumaro.Lumaro.ini")
        << "[General]\npauseRouting=true\nselectedDisplayUUID=ABC\n";
    Defaults defaults("app.lumaro.Lumaro");
    EXPECT_TRUE(defaults.flag("pauseRouting"));
    EXPECT_EQ(defaults.string("selectedDisplayUUID"), "ABC");
    ASSERT_TRUE(defaults.remove("pauseRouting"));
    // Asks a new object, so the removal must have reached the file.
    EXPECT_FALSE(Defaults("app.lumaro.Lumaro").contains("pauseRouting"));
}

} // namespace
