// The order of versioned cache folders.
#include "NewestVersionFirst.h"

#include <algorithm>
#include <gtest/gtest.h>

using lumaro::newestVersionFirst;
using Path = std::filesystem::path;

// The order is descending: runs of digits compare as numbers, so 1200 precedes 999, and the first
// difference decides, so x10y2 precedes x9y30 despite the smaller second number. Parent folders
// and a trailing slash do not count, but case does: "a" precedes "B".
TEST(NewestVersionFirst, PairsInOrder) {
    struct Row {
        const char* first;
        const char* second;
    };
    // Each row: first comes strictly before second.
    const Row rows[] = {
        {"chromium-1200", "chromium-999"},
        {"/cache/chromium-1200", "/other/chromium-1190"},
        {"webkit-2100", "chromium-1200"},
        {"chromium-1200", "chromium-120"},
        {"chromium-1200-beta", "chromium-1200"},
        {"b", "a10"},
        {"a", "B"},
        {"x10y2", "x9y30"},
        {"x2y10", "x2y9"},
        {"/ms-playwright/chromium-20/", "/ms-playwright/chromium-3"},
    };
    for (const auto& row : rows) {
        // Both directions are checked, since a comparison that answered true each way would pass
        // the first line alone.
        EXPECT_TRUE(newestVersionFirst(Path(row.first), Path(row.second))) << row.first << " " << row.second;
        EXPECT_FALSE(newestVersionFirst(Path(row.second), Path(row.first))) << row.first << " " << row.second;
    }
}

TEST(NewestVersionFirst, EqualNamesKeepListingOrder) {
    std::vector<Path> folders = {"/a/chromium-1190",  "/x/webkit-7",      "/b/chromium-1200",
                                 "/c/chromium-01200", "/d/chromium-1200", "/e/ffmpeg-1011"};
    // std::stable_sort requires a strict weak ordering, in which no element precedes itself.
    for (const auto& p : folders)
        EXPECT_FALSE(newestVersionFirst(p, p)) << p;
    std::stable_sort(folders.begin(), folders.end(), newestVersionFirst);
    // 01200 and 1200 are the same number, so /b, /c and /d tie and keep their listing order.
    EXPECT_EQ(folders, (std::vector<Path>{"/x/webkit-7", "/e/ffmpeg-1011", "/b/chromium-1200",
                                          "/c/chromium-01200", "/d/chromium-1200", "/a/chromium-1190"}));
}
