// Reading top-level strings of XML property lists, and refusing what is not one.
#include "Bundles/InfoPlist.h"
#include "Fakes/FakeBundles.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

using lumaro::InfoPlist;

namespace {

// Parses property lists written inline and compares the strings looked up in them, then expects
// malformed texts to be refused, and last reads files from disk. Two outcomes are kept apart:
// refused text gives no list at all, while a missing key or a value that is not a string gives an
// empty optional from a list that did parse. The helper supplies the header and the outer
// dictionary, so rows that need a different outer structure spell out their whole text.
std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>" + body +
           "</dict>\n</plist>\n";
}

} // namespace

TEST(InfoPlist, ReadsTopLevelStrings) {
    struct Row {
        const char* name;
        std::string text;
        const char* key;
        std::optional<std::string> value;
    };
    // The entities row covers both numeric forms: &#x263A; is hexadecimal and &#65; is the decimal
    // code of A. An empty string element must give an empty string, not a missing value.
    const Row rows[] = {
        {"bundle file", lumaro::test::infoPlist("org.webkit.Playwright", "Playwright", "18.4"),
         "CFBundleShortVersionString", "18.4"},
        {"entities",
         plist("<key>CFBundleName</key><string>A &amp; B &lt;&#x263A;&#65;&gt; &quot;&apos;</string>"),
         "CFBundleName",
         "A & B <\u263A"
         "A> \"'"},
        {"empty string element", plist("<key>CFBundleName</key><string/>"), "CFBundleName", ""},
        {"comment inside a value", plist("<key>K</key><string>a<!-- x -->b</string>"), "K", "ab"},
        {"CDATA", plist("<key>K</key><string><![CDATA[<a&b>]]></string>"), "K", "<a&b>"},
        {"white space is kept inside strings", plist("<key>K</key><string>  x </string>"), "K", "  x "},
        {"nested values are skipped",
         plist(
             "<key>CFBundleURLTypes</key><array><dict><key>CFBundleIdentifier</key><string>inner</string>"
             "</dict><true/><integer>3</integer></array><key>CFBundleIdentifier</key><string>outer</string>"),
         "CFBundleIdentifier", "outer"},
        {"nested key is not top level",
         plist("<key>D</key><dict><key>CFBundleIdentifier</key><string>inner</string></dict>"),
         "CFBundleIdentifier", std::nullopt},
        {"non-string value", plist("<key>CFBundleIdentifier</key><integer>7</integer>"), "CFBundleIdentifier",
         std::nullopt},
        {"first of repeated keys",
         plist("<key>K</key><string>first</string><key>K</key><string>second</string>"), "K", "first"},
        {"empty dictionary", "<plist version=\"1.0\"><dict/></plist>", "K", std::nullopt},
    };
    for (const auto& row : rows) {
        const auto parsed = InfoPlist::parse(row.text);
        // Stops the whole test at the first row that fails to parse, because the next line
        // dereferences the result.
        ASSERT_TRUE(parsed) << row.name;
        EXPECT_EQ(parsed->string(row.key), row.value) << row.name;
    }
}

TEST(InfoPlist, RefusesMalformedText) {
    // Opens all the arrays before closing them, so a depth of 2 gives one array inside another.
    const auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "<array>";
        for (int i = 0; i < depth; ++i)
            text += "</array>";
        return text;
    };
    // Shows that 20 levels are accepted, so the refusal of 200 levels in the table below is down
    // to depth and not to nested arrays as such.
    ASSERT_TRUE(InfoPlist::parse(plist("<key>K</key>" + nested(20))));
    struct Row {
        const char* name;
        std::string text;
    };
    // Each row breaks one rule. D800 is a surrogate, not a character, and 110000 is one past the
    // last Unicode code point, 10FFFF. In the unclosed string row the helper still adds the
    // closing tags, so the parser meets the end of the dictionary while inside the string.
    const Row rows[] = {
        {"empty", ""},
        {"binary form", std::string("bplist00\xd1\x01\x02\x51\x61", 13)},
        {"root is an array", "<plist><array/></plist>"},
        {"no plist element", "<dict><key>K</key><string>v</string></dict>"},
        {"unclosed string", plist("<key>K</key><string>v")},
        {"mismatched close", plist("<key>K</key><string>v</key>")},
        {"key without value", plist("<key>K</key>")},
        {"value without key", plist("<string>v</string>")},
        {"unknown entity", plist("<key>K</key><string>&nbsp;</string>")},
        {"bad character reference", plist("<key>K</key><string>&#xD800;</string>")},
        {"character reference out of range", plist("<key>K</key><string>&#x110000;</string>")},
        {"unknown element", plist("<key>K</key><blob>v</blob>")},
        {"trailing content", plist("<key>K</key><string>v</string>") + "<plist/>"},
        {"unterminated comment", "<!-- <plist><dict/></plist>"},
        {"unterminated attribute", "<plist version=\"1.0><dict/></plist>"},
        {"nested too deep", plist("<key>K</key>" + nested(200))},
    };
    // Uses EXPECT, so one text that is wrongly accepted does not hide the rows after it.
    for (const auto& row : rows)
        EXPECT_FALSE(InfoPlist::parse(row.text)) << row.name;
}

TEST(InfoPlist, ReadsFilesOfLimitedSize) {
    lumaro::test::TempDir dir;
    lumaro::test::writeText(dir / "Info.plist", lumaro::test::infoPlist("com.apple.dt.Devices", "DeviceHub"));
    const auto read = InfoPlist::read(dir / "Info.plist");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->string("CFBundleIdentifier"), "com.apple.dt.Devices");
    EXPECT_FALSE(InfoPlist::read(dir / "missing.plist"));
    // The folder exists but is not a file with text to read, so it is refused just like the
    // missing path.
    EXPECT_FALSE(InfoPlist::read(dir.path()));
    // 2 << 20 is 2097152, so the value alone takes 2 MiB. The text is otherwise well formed, which
    // leaves its size as the reason for the refusal.
    lumaro::test::writeText(dir / "Big.plist",
                            plist("<key>K</key><string>" + std::string(2 << 20, 'x') + "</string>"));
    EXPECT_FALSE(InfoPlist::read(dir / "Big.plist"));
}
