// Opening bundle folders through their Info.plist, and finding the bundle that holds an executable.
#include "Bundles/PlistBundleReader.h"
#include "Fakes/FakeBundles.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace lumaro;
using lumaro::test::TempDir;
using lumaro::test::writeText;
namespace fs = std::filesystem;

// Opens real bundle folders in a temporary directory, then looks for the bundle around paths that
// are never created. The first table rebuilds the same folder for each row with a different
// Info.plist and compares everything the reader reports. After it come a complete bundle, a
// missing one and a file with a bundle's name.
TEST(PlistBundleReader, WhatABundleDeclares) {
    TempDir dir;
    const auto plain =
        lumaro::test::makeBundle(dir / "Chrome.app", "com.google.chrome.for.testing", "Chrome");
    /// What stands at Contents/Info.plist: the text in a file, or another kind of entry.
    enum class Entry { file, linkToFile, namedPipe };
    struct Row {
        const char* name;
        std::optional<std::string> plist; // nullopt: no Info.plist
        // An empty BundleInfo means the folder opened but declared nothing usable; no value at all
        // means there was no bundle to open.
        std::optional<BundleInfo> expected;
        Entry entry = Entry::file;
    };
    const auto app = dir / "Some.app";
    const auto body = [](const std::string& entries) {
        return "<plist version=\"1.0\"><dict>" + entries + "</dict></plist>";
    };
    // A bad executable drops only that field and keeps the identifier "x". From Contents/MacOS,
    // "../../../bin/sh" climbs past the bundle to bin/sh beside it, while ".." names the Contents
    // folder.
    const Row rows[] = {
        {"complete",
         body("<key>CFBundleIdentifier</key><string>org.webkit.Playwright</string>"
              "<key>CFBundleExecutable</key><string>Playwright</string>"
              "<key>CFBundleShortVersionString</key><string>18.4</string>"
              "<key>CFBundleName</key><string>Playwright</string>"),
         BundleInfo{"org.webkit.Playwright", app / "Contents/MacOS/Playwright", "18.4", "Playwright"}},
        {"no Info.plist", std::nullopt, BundleInfo{}},
        {"unreadable Info.plist", "bplist00", BundleInfo{}},
        {"empty identifier", body("<key>CFBundleIdentifier</key><string></string>"), BundleInfo{}},
        {"executable leading out of the bundle",
         body("<key>CFBundleIdentifier</key><string>x</string><key>CFBundleExecutable</key>"
              "<string>../../../bin/sh</string>"),
         BundleInfo{"x", std::nullopt, std::nullopt, std::nullopt}},
        {"executable '..'",
         body("<key>CFBundleIdentifier</key><string>x</string><key>CFBundleExecutable</key><string>..</"
              "string>"),
         BundleInfo{"x", std::nullopt, std::nullopt, std::nullopt}},
        // Another program's bundle: only its own regular file counts, and nothing may stop the reader.
        {"Info.plist a link to a plist elsewhere",
         body("<key>CFBundleIdentifier</key><string>org.webkit.Playwright</string>"), BundleInfo{},
         Entry::linkToFile},
        {"Info.plist a named pipe", "", BundleInfo{}, Entry::namedPipe},
    };
    for (const auto& row : rows) {
        // Clears the link or pipe an earlier row may have left at the same path. Removing a link
        // leaves its target alone.
        fs::remove_all(app);
        fs::create_directories(app / "Contents");
        const auto plist = app / "Contents/Info.plist";
        if (row.plist && row.entry == Entry::file)
            writeText(plist, *row.plist);
        // The target is a valid plist with an identifier, so an empty result shows that the link
        // itself was refused.
        if (row.entry == Entry::linkToFile) {
            writeText(dir / "elsewhere.plist", *row.plist);
            fs::create_symlink(dir / "elsewhere.plist", plist);
        }
        // No one writes to the pipe, so a reader that opened it and waited would hang here. The
        // row's text is not used.
        if (row.entry == Entry::namedPipe)
            ASSERT_EQ(::mkfifo(plist.c_str(), 0600), 0);
        EXPECT_EQ(PlistBundleReader().open(app), row.expected) << row.name;
    }
    EXPECT_EQ(PlistBundleReader().open(plain)->executable, plain / "Contents/MacOS/Chrome");
    EXPECT_FALSE(PlistBundleReader().open(dir / "missing.app"));
    // The name ends like a bundle's, so the suffix alone must not be enough.
    writeText(dir / "File.app", "not a folder");
    EXPECT_FALSE(PlistBundleReader().open(dir / "File.app"));
}

TEST(BundleReader, BundleHoldingAnExecutable) {
    struct Row {
        const char* executable;
        std::optional<fs::path> bundle;
    };
    // The innermost bundle wins, as with B.app inside A.app. A path that ends at "x.app" has
    // nothing inside it and so names no holder, and a relative path gives a relative bundle.
    const Row rows[] = {
        {"/Applications/Chrome.app/Contents/MacOS/Chrome", fs::path("/Applications/Chrome.app")},
        {"/A.app/Contents/Helpers/B.app/Contents/MacOS/B", fs::path("/A.app/Contents/Helpers/B.app")},
        {"/usr/bin/chromium", std::nullopt},
        {"/opt/x.app", std::nullopt},
        {"relative.app/Contents/MacOS/x", fs::path("relative.app")},
        {"", std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(BundleReader::bundleHolding(row.executable), row.bundle) << row.executable;
}
