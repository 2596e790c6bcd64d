// The overview's display records: identifiers of unusable displays, flipped frames and the order.
#include "Overview/ScreenArrangement.h"

#include <gtest/gtest.h>

using namespace lumaro;

namespace {

// Checks how screen entries become the overview's records: arrange() flips the y axis with the
// given height, gives displays that cannot be used a numbered identifier and sorts by x, then by
// flipped y. entry() builds the input and ids() reduces the result to its order.
ScreenArrangement::Entry entry(std::string id, Rect frame, bool mirrored = false) {
    return {{std::move(id), frame, mirrored}, frame, "Display", false};
}

std::vector<std::string> ids(const std::vector<DeskScreen>& screens) {
    std::vector<std::string> result;
    for (const DeskScreen& s : screens)
        result.push_back(s.id);
    return result;
}

TEST(ScreenArrangementTest, SortedLeftToRightThenTopToBottom) {
    // y up: "upper" lies above "lower" at the same x; "left" lies left of the primary.
    const std::vector<ScreenArrangement::Entry> entries{
        entry("primary", {0, 0, 1000, 800}),
        entry("lower", {1000, 0, 1000, 800}),
        entry("upper", {1000, 800, 1000, 800}),
        entry("left", {-1000, 0, 1000, 800}),
    };
    const auto screens = ScreenArrangement::arrange(entries, 800);
    EXPECT_EQ(ids(screens), (std::vector<std::string>{"left", "primary", "upper", "lower"}));
    // The flipped y is the height minus the upper edge: 800 - (800 + 800) = -800. For "lower" it
    // is 800 - (0 + 800) = 0, so "upper" comes first.
    EXPECT_EQ(screens[2].frame, (Rect{1000, -800, 1000, 800}));
    EXPECT_TRUE(screens[2].available);
}

TEST(ScreenArrangementTest, UnusableDisplaysAreNumberedByTheirPlaceInTheScreenList) {
    const std::vector<ScreenArrangement::Entry> entries{
        entry("ok", {3000, 0, 1000, 800}),    entry("mirror", {2000, 0, 1000, 800}, true),
        entry("tiny", {1000, 0, 400, 300}),   entry("twin", {0, 0, 1000, 800}),
        entry("twin", {-1000, 0, 1000, 800}),
    };
    const auto screens = ScreenArrangement::arrange(entries, 800);
    // The numbers are positions in the input, counted from 0; the twins at 3 and 4 are both
    // unusable because they share an identifier. Sorting x from -1000 to 3000 reverses the input.
    EXPECT_EQ(ids(screens), (std::vector<std::string>{"unavailable-4", "unavailable-3", "unavailable-2",
                                                      "unavailable-1", "ok"}));
    EXPECT_FALSE(screens[0].available);
    EXPECT_EQ(screens[0].label, "Display");
    EXPECT_EQ(screens[0].frame, (Rect{-1000, 0, 1000, 800}));
}

TEST(ScreenArrangementTest, EqualOriginsKeepTheirOrder) {
    // Both origins flip to 0, 0, so the sort has to be stable.
    const auto screens = ScreenArrangement::arrange(
        {entry("first", {0, 0, 1000, 800}), entry("second", {0, 0, 500, 800})}, 800);
    EXPECT_EQ(ids(screens), (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(ScreenArrangement::arrange({}, 0).empty());
}

} // namespace
