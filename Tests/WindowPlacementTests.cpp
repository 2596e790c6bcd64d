// The geometry of moving another application's window: never enlarged, centred, floored, 1-point tolerance.
#include "WindowPlacement.h"

#include <gtest/gtest.h>

namespace lumaro {
namespace {

// One row of the placement table. The name becomes the suffix of the generated test, so gtest
// requires it to be unique and made of letters, digits or underscores. The expected value reads as
// origin, size and a flag, and the flag is true in exactly those rows where the expected size is
// smaller than the frame.
struct GeometryCase {
    const char* name;
    Rect frame;
    Rect target;
    WindowPlacement expected;
};

class WindowPlacementGeometry : public testing::TestWithParam<GeometryCase> {};

// The whole result is compared at once, so a wrong origin, size or flag each fails the row. The
// frame's own position should not matter: the first row starts at (5, 5), and its expected origin
// comes from the target and the size alone.
TEST_P(WindowPlacementGeometry, ShrinksOnlyCentresAndFloors) {
    const GeometryCase& c = GetParam();
    EXPECT_EQ(WindowPlacement::of(c.frame, c.target), c.expected);
}

// Each axis takes the smaller of the two lengths and centres it, then rounds down. First row:
// (1001 − 300) / 2 = 350.5 gives 350. "WiderOnly": the width drops to 400, the height stays 100,
// so y = (400 − 100) / 2 = 150. The negative row tells floor from truncation: −300 + (200 − 101) /
// 2 = −250.5 must give −251, not −250.
INSTANTIATE_TEST_SUITE_P(Cases, WindowPlacementGeometry,
                         testing::Values(GeometryCase{"SmallerIsCentredAtItsOwnSize",
                                                      {5, 5, 300, 200},
                                                      {0, 0, 1001, 701},
                                                      {{350, 250}, {300, 200}, false}},
                                         GeometryCase{"LargerBothWaysTakesTheTargetAndItsFlooredOrigin",
                                                      {0, 0, 3000, 2000},
                                                      {10.7, 20.2, 800, 600},
                                                      {{10, 20}, {800, 600}, true}},
                                         GeometryCase{"WiderOnlyShrinksTheWidth",
                                                      {0, 0, 900, 100},
                                                      {100, 0, 400, 400},
                                                      {{100, 150}, {400, 100}, true}},
                                         GeometryCase{"NegativeCoordinatesFloorDownwards",
                                                      {0, 0, 101, 101},
                                                      {-300, -300, 200, 200},
                                                      {{-251, -251}, {101, 101}, false}},
                                         GeometryCase{"SameSizeAsTarget",
                                                      {40, 40, 400, 300},
                                                      {1932, 12, 400, 300},
                                                      {{1932, 12}, {400, 300}, false}}),
                         [](const testing::TestParamInfo<GeometryCase>& info) { return info.param.name; });

// One frame read back after a move, and whether it counts as having landed in the fixed target of
// the test below.
struct ConfirmCase {
    const char* name;
    Rect frame;
    bool confirmed;
};

class WindowPlacementConfirmation : public testing::TestWithParam<ConfirmCase> {};

TEST_P(WindowPlacementConfirmation, AllowsOnePointOutside) {
    // The target spans 100 to 600 across and 100 to 500 down, which are the edges that the frames
    // below are measured against.
    const Rect target{100, 100, 500, 400};
    EXPECT_EQ(WindowPlacement::confirmed(target, GetParam().frame), GetParam().confirmed);
}

// The tolerance is inclusive and applies to each edge: {99, 99, 502, 402} ends at 601 and 501,
// exactly one point out on all sides, and still passes. 401.5 + 200 = 601.5 is 1.5 points past the
// right edge and fails.
INSTANTIATE_TEST_SUITE_P(Cases, WindowPlacementConfirmation,
                         testing::Values(ConfirmCase{"Inside", {150, 150, 200, 200}, true},
                                         ConfirmCase{"WholeTarget", {100, 100, 500, 400}, true},
                                         ConfirmCase{"HalfAPointLeft", {99.5, 150, 200, 200}, true},
                                         ConfirmCase{"OnePointAllRound", {99, 99, 502, 402}, true},
                                         ConfirmCase{"OneAndAHalfPointsRight", {401.5, 150, 200, 200}, false},
                                         ConfirmCase{"Elsewhere", {0, 0, 200, 200}, false}),
                         [](const testing::TestParamInfo<ConfirmCase>& info) { return info.param.name; });

} // namespace
} // namespace lumaro
