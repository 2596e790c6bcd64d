// Finding an executable's bundle and reading its identifier from the property list.
#include "AppBundle.h"
#include "TestSupport.h"

#include <fstream>
#include <gtest/gtest.h>

namespace lumaro {
namespace {

// The body goes in unescaped, so a case can hold a broken entity or an element that is never
// closed.
std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n" +
           body + "\n</plist>\n";
}

TEST(AppBundle, ReadsTheTopLevelIdentifier) {
    struct Case {
        const char* name;
        std::string text;
        // No value means that no string was found for the key at the top level. An empty string is
        // a result of its own, as the Empty row shows.
        std::optional<std::string> identifier;
    };
    // Entities are decoded, numeric ones in decimal (46, a full stop) and in hexadecimal (2D, a
    // hyphen). The key counts in the outer dict alone, and the same word as the value of another
    // key is no key. A text cut off inside the string gives nothing rather than com.exam.
    const Case cases[] = {
        {"Plain",
         plist("<dict><key>CFBundleName</key><string>Hub</string>"
               "<key>CFBundleIdentifier</key>\n  <string>com.apple.dt.Devices</string></dict>"),
         "com.apple.dt.Devices"},
        {"Entities", plist("<dict><key>CFBundleIdentifier</key><string>a&amp;b&#46;c&#x2D;d</string></dict>"),
         "a&b.c-d"},
        {"Empty", plist("<dict><key>CFBundleIdentifier</key><string/></dict>"), ""},
        {"Missing", plist("<dict><key>CFBundleName</key><string>Hub</string></dict>"), std::nullopt},
        {"NotAString", plist("<dict><key>CFBundleIdentifier</key><true/></dict>"), std::nullopt},
        {"OnlyNested",
         plist("<dict><key>Inner</key><dict><key>CFBundleIdentifier</key><string>x.y</string></dict></dict>"),
         std::nullopt},
        {"NestedFirst",
         plist("<dict><key>Inner</key><dict><key>CFBundleIdentifier</key><string>x.y</string></dict>"
               "<key>CFBundleIdentifier</key><string>top.level</string></dict>"),
         "top.level"},
        {"KeyAsValueOfOtherKey",
         plist(
             "<dict><key>Note</key><string>CFBundleIdentifier</string><key>X</key><string>y</string></dict>"),
         std::nullopt},
        {"Truncated", plist("<dict><key>CFBundleIdentifier</key><string>com.exam"), std::nullopt},
        {"BadEntity", plist("<dict><key>CFBundleIdentifier</key><string>a&bogus;</string></dict>"),
         std::nullopt},
        {"Binary", "bplist00\x01\x02", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppBundle::identifierIn(c.text), c.identifier) << c.name;
}

// The unnamed stream is destroyed at the end of its statement, which flushes and closes the file
// before the code under test reads it.
void write(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// The executables are never created, just the two property lists, so the search has to work from
// the path.
TEST(AppBundle, TakesTheInnermostAppFolderOfTheExecutable) {
    test::TempDir dir;
    const auto outer = dir / "Outer.app";
    const auto inner = outer / "Contents" / "Helpers" / "Inner.app";
    write(outer / "Contents" / "Info.plist",
          plist("<dict><key>CFBundleIdentifier</key><string>outer.id</string></dict>"));
    write(inner / "Contents" / "Info.plist",
          plist("<dict><key>CFBundleIdentifier</key><string>inner.id</string></dict>"));

    // Going up past emulator, MacOS and Contents, the search stops at Inner.app and does not reach
    // Outer.app.
    const auto helper = AppBundle::containing(inner / "Contents" / "MacOS" / "emulator" / "emulator");
    ASSERT_TRUE(helper);
    EXPECT_EQ(helper->path, inner);
    EXPECT_EQ(helper->identifier, "inner.id");

    const auto main = AppBundle::containing(outer / "Contents" / "MacOS" / "Outer");
    ASSERT_TRUE(main);
    EXPECT_EQ(main->path, outer);
    EXPECT_EQ(main->identifier, "outer.id");
}

// A folder counts by its name, with something before .app. The temporary folder must not lie below
// an .app folder itself, or the first two checks would find that one.
TEST(AppBundle, NothingOutsideABundleAndNoIdentifierWithoutPlist) {
    test::TempDir dir;
    EXPECT_FALSE(AppBundle::containing(dir / "bin" / "tool"));
    EXPECT_FALSE(AppBundle::containing(dir / ".app" / "tool")) << "a folder named only .app is no bundle";
    EXPECT_FALSE(AppBundle::containing("relative.app")) << "the executable itself is no folder";

    // Bare.app is not on disk. It is still found by its name, and the identifier has no value.
    const auto bare = AppBundle::containing(dir / "Bare.app" / "Contents" / "MacOS" / "Bare");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->path, dir / "Bare.app");
    EXPECT_FALSE(bare->identifier);
}

} // namespace
} // namespace lumaro
