// The display map's scale, display rectangles and window tiles.
#include "Overview/ColumnLayout.h"
#include "Overview/MapGeometry.h"

#include <gtest/gtest.h>

using namespace lumaro;

namespace {

DeskScreen screen(std::string id, Rect frame) {
    return {std::move(id), "Display", frame, true, false};
}

DeskWindow window(Rect frame) {
    DeskWindow w;
    w.id = "w";
    w.frame = frame;
    return w;
}

TEST(MapGeometryTest, OneDisplayIsScaledToFitAndCentred) {
    // Height decides the scale: 12 of the 210 points stay free, and 198 / 1200 is 0.165. The
    // display is then inset by 3 points on each side, so 1920 * 0.165 = 316.8 becomes 310.8 wide
    // and 198 becomes 192 high.
    const DeskScreen s = screen("a", {0, 0, 1920, 1200});
    const MapGeometry map({s}, 1072, 210);
    EXPECT_DOUBLE_EQ(map.scale(), 0.165);
    const Rect r = map.display(s);
    EXPECT_NEAR(r.width, 310.8, 1e-9);
    EXPECT_NEAR(r.height, 192, 1e-9);
    EXPECT_NEAR(r.midX(), 536, 1e-9);
    EXPECT_NEAR(r.midY(), 105, 1e-9);
}

TEST(MapGeometryTest, NeighboursStaySixPointsApart) {
    const DeskScreen left = screen("a", {0, 0, 1000, 800});
    const DeskScreen right = screen("b", {1000, 0, 1000, 800});
    const MapGeometry map({left, right}, 520, 200);
    // The displays touch on the desk, so the gap is made of the two 3-point insets.
    EXPECT_NEAR(map.display(right).minX() - map.display(left).maxX(), 6, 1e-9);
    EXPECT_EQ(map.bounds(), (Rect{0, 0, 2000, 800}));
}

TEST(MapGeometryTest, DisplaysLeftOfAndAboveTheOriginAreIncluded) {
    const DeskScreen main = screen("a", {0, 0, 1000, 1000});
    const DeskScreen upperLeft = screen("b", {-1000, -500, 1000, 500});
    const MapGeometry map({main, upperLeft}, 220, 112);
    // The bounds are the union of both frames, and their origin may be negative.
    EXPECT_EQ(map.bounds(), (Rect{-1000, -500, 2000, 1500}));
    // 12 of the 112 points stay free again, and 100 / 1500 is one fifteenth. The arrangement is
    // then 2000 / 15 wide, so it begins 1000 / 15 left of the middle at 110.
    EXPECT_DOUBLE_EQ(map.scale(), 0.0666666666666666666);
    // Height limits the scale, so the arrangement is centred with room on both sides.
    EXPECT_NEAR(map.display(upperLeft).minX(), 110 - 1000.0 / 15 + 3, 1e-9);
}

TEST(MapGeometryTest, ATileShowsOnlyThePartOnItsDisplay) {
    const DeskScreen s = screen("a", {1000, 0, 1000, 1000});
    const MapGeometry map({s}, 120, 112); // scale 0.1
    ASSERT_DOUBLE_EQ(map.scale(), 0.1);
    // Only x 1500 to 2000 lies on the display. That is 500 wide and starts 500 from the display's
    // left edge, or 50 and 50 points at scale 0.1. An inset of 2 on each side gives x 52 and width
    // 46; the coordinates count from the display, not from the map.
    const auto tile = map.tile(window({1500, 100, 1000, 200}), s);
    ASSERT_TRUE(tile);
    EXPECT_NEAR(tile->x, 52, 1e-9);
    EXPECT_NEAR(tile->y, 12, 1e-9);
    EXPECT_NEAR(tile->width, 46, 1e-9);
    EXPECT_NEAR(tile->height, 16, 1e-9);
    // This window does not touch the display, so there is no tile at all.
    EXPECT_FALSE(map.tile(window({0, 0, 100, 100}), s));
    EXPECT_NEAR(map.tile(window({1000, 0, 1, 1}), s)->width, 1, 1e-9) << "never smaller than a point";
}

TEST(MapGeometryTest, TheIconNeedsMoreThan26PointsBothWays) {
    const DeskScreen s = screen("a", {0, 0, 1000, 1000});
    const MapGeometry map({s}, 120, 112); // scale 0.1
    // 260 * 0.1 is exactly 26, which is not enough, while 270 gives 27. The size is taken before
    // the tile's inset, since that would leave only 23 of the 27.
    EXPECT_FALSE(map.showsIcon(window({0, 0, 260, 400}), s));
    EXPECT_TRUE(map.showsIcon(window({0, 0, 270, 400}), s));
    EXPECT_FALSE(map.showsIcon(window({0, 0, 400, 260}), s));
}

TEST(ColumnLayoutTest, ColumnsShareTheWidthButNeverGoBelow255) {
    struct Case {
        double width;
        std::size_t count;
        double expected;
    };
    // Columns have gaps of 16 and are rounded down: (1072 - 16) / 2 is 528, and (1000 - 32) / 3 is
    // 322.67 and becomes 322. Five columns would get 187 and are raised to 255, even though they
    // no longer fit. A count of 0 acts like 1.
    for (const Case& c : {Case{1072, 1, 1072}, Case{1072, 2, 528}, Case{1000, 3, 322}, Case{1000, 5, 255},
                          Case{200, 1, 255}, Case{1072, 0, 1072}})
        EXPECT_EQ(ColumnLayout::width(c.width, c.count), c.expected) << c.width << " / " << c.count;
}

} // namespace
