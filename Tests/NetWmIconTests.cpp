// Choosing a window's icon from the sizes its _NET_WM_ICON offers, and refusing malformed ones.
#include "X11/NetWmIcon.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using namespace lumaro;

namespace {

/// One entry of w × h pixels, each pixel holding `colour`.
std::vector<uint32_t> entry(uint32_t w, uint32_t h, uint32_t colour) {
    // The braces make a two-element vector, width then height; with parentheses it would be w
    // copies of h.
    std::vector<uint32_t> out{w, h};
    // Widening w first makes the product a size_t, so it is not computed in 32 bits.
    out.insert(out.end(), static_cast<std::size_t>(w) * h, colour);
    return out;
}

// Puts the parts end to end with nothing between them, so a part may also be a broken fragment
// such as {0, 16} or {7}.
std::vector<uint32_t> join(std::initializer_list<std::vector<uint32_t>> parts) {
    std::vector<uint32_t> out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

struct Case {
    std::string name;
    std::vector<uint32_t> data;
    // False stands for a read that stopped early: an incomplete last entry is then skipped, while
    // with true it refuses the whole property.
    bool whole = true;
    int edge = 30;
    /// The chosen entry's width and first pixel; nothing when no icon results.
    std::optional<std::pair<int, uint32_t>> chosen;
};

class NetWmIconTest : public testing::TestWithParam<Case> {};

TEST_P(NetWmIconTest, ChoosesOrRefuses) {
    const Case& c = GetParam();
    const auto icon = NetWmIcon::choose(c.data, c.whole, c.edge);
    // This has to be an ASSERT, because the lines below dereference c.chosen whenever an icon came
    // back.
    ASSERT_EQ(icon.has_value(), c.chosen.has_value());
    if (!icon)
        return;
    EXPECT_EQ(icon->width, c.chosen->first);
    ASSERT_EQ(icon->argb.size(), static_cast<std::size_t>(icon->width) * icon->height);
    EXPECT_EQ(icon->argb.front(), c.chosen->second);
    EXPECT_EQ(icon->argb.back(), c.chosen->second) << "every pixel of the entry, none of the next";
}

// Distinct colours show which entry won. The top byte of blue is 0x80, so a choice that forced it
// to 0xFF would fail.
const uint32_t red = 0xFFFF0000, green = 0xFF00FF00, blue = 0x800000FF;

// With edge 30, 48 and 32 both reach it and the smaller wins; 64 × 20 fails on its short side, so
// 40 × 40 wins. The over-limit 2000 × 1 entry is passed over without refusing the 8 × 8 behind it.
// In the last case the product of the sides wraps to 1 in 32 bits, exactly the one pixel supplied,
// so only a wider calculation notices that the data is too short.
INSTANTIATE_TEST_SUITE_P(
    Entries, NetWmIconTest,
    testing::Values(
        Case{"OneEntry", entry(16, 16, red), true, 30, {{16, red}}},
        Case{"SmallestThatReachesTheEdge",
             join({entry(16, 16, red), entry(48, 48, green), entry(32, 32, blue)}),
             true,
             30,
             {{32, blue}}},
        Case{"LargestWhenNoneReaches",
             join({entry(24, 24, green), entry(16, 16, red)}),
             true,
             30,
             {{24, green}}},
        Case{"ANarrowEntryDoesNotReach",
             join({entry(64, 20, red), entry(40, 40, green)}),
             true,
             30,
             {{40, green}}},
        Case{"EmptyProperty", {}, true, 30, std::nullopt},
        Case{"ZeroWidth", join({entry(16, 16, red), {0, 16}}), true, 30, std::nullopt},
        Case{"EntryPastTheEndOfTheWholeProperty", join({entry(16, 16, red), {32, 32, green}}), true, 30,
             std::nullopt},
        Case{"StrayCardinal", join({entry(16, 16, red), {7}}), true, 30, std::nullopt},
        Case{"CutReadKeepsItsWholeEntries",
             join({entry(16, 16, red), {64, 64, green, green}}),
             false,
             30,
             {{16, red}}},
        Case{"CutReadEndingInAHeader", join({entry(16, 16, red), {64}}), false, 30, {{16, red}}},
        Case{"SidesBeyondTheLimitAreNeverChosen",
             join({entry(2000, 1, green), entry(8, 8, red)}),
             true,
             30,
             {{8, red}}},
        Case{"HugeSidesNeitherOverflowNorRead", {0xFFFFFFFF, 0xFFFFFFFF, red}, true, 30, std::nullopt}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

} // namespace
