// The inventory's listing rule and the beyond-doubt identification of a window.
#include "WindowFilter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lumaro;

TEST(WindowFilter, ListsNormalSizedVisibleWindows) {
    struct Row {
        const char* name;
        int layer;
        Rect bounds;
        std::optional<double> alpha;
        bool onScreen;
        bool regular;
        bool listed;
    };
    // Each row after the first two departs from the ordinary window, most in one value. The size
    // limits include 60 and 40 themselves, and an unknown opacity counts as visible. Every ordered
    // comparison with NaN is false, so a rule that only rejected widths below 60 would let the NaN
    // row through. Off screen, a window is listed only if its app is a regular one.
    const Row rows[] = {
        {"ordinary", 0, {0, 0, 800, 600}, 1.0, true, true, true},
        {"exactly 60 x 40", 0, {0, 0, 60, 40}, std::nullopt, true, true, true},
        {"59 wide", 0, {0, 0, 59, 600}, 1.0, true, true, false},
        {"39 high", 0, {0, 0, 800, 39}, 1.0, true, true, false},
        {"NaN width", 0, {0, 0, NAN, 600}, 1.0, true, true, false},
        {"floating layer", 3, {0, 0, 800, 600}, 1.0, true, true, false},
        {"transparent", 0, {0, 0, 800, 600}, 0.0, true, true, false},
        {"NaN opacity", 0, {0, 0, 800, 600}, NAN, true, true, false},
        {"off screen, regular app", 0, {0, 0, 800, 600}, 1.0, false, true, true},
        {"off screen, accessory app", 0, {0, 0, 800, 600}, 1.0, false, false, false},
        {"on screen, accessory app", 0, {0, 0, 800, 600}, 1.0, true, false, true},
    };
    for (const Row& r : rows)
        EXPECT_EQ(WindowFilter::listed(r.layer, r.bounds, r.alpha, r.onScreen, r.regular), r.listed)
            << r.name;
}

TEST(WindowFilter, IdentifiesOnlyWithoutDoubt) {
    const Rect frame{10, 10, 400, 300};
    // The server's window and the accessibility element share process, title and frame but not the
    // id, so a match must rest on those shared values.
    const DeskWindow merged{"server-7-1", 7, "App", "Doc", frame, DeskWindow::State::visible, true};
    const DeskWindow shown{"server-7-1", 7, "App", "Doc", frame, DeskWindow::State::visible, false};
    const DeskWindow element{"ax-7-1-0", 7, "App", "Doc", frame, DeskWindow::State::other, true};
    // Takes the window by value, so each variant differs from `element` in one field and leaves it
    // unchanged.
    auto with = [](DeskWindow w, auto change) {
        change(w);
        return w;
    };
    const DeskWindow minimized = with(element, [](DeskWindow& w) { w.state = DeskWindow::State::minimized; });
    const DeskWindow elsewhere = with(element, [](DeskWindow& w) { w.frame = {0, 0, 400, 300}; });
    const DeskWindow otherProcess = with(element, [](DeskWindow& w) { w.pid = 8; });

    const std::vector<DeskWindow> one{shown};
    // Stops the test on a null result, because the next lines read through the pointer.
    ASSERT_NE(WindowFilter::identified(merged, one, {element}), nullptr);
    EXPECT_EQ(WindowFilter::identified(merged, one, {element})->id, "ax-7-1-0");
    // Further candidates do no harm if their frame or process differs; only a second equal one
    // makes the answer doubtful.
    EXPECT_EQ(WindowFilter::identified(merged, one, {element, elsewhere, otherProcess})->id, "ax-7-1-0");
    EXPECT_EQ(WindowFilter::identified(merged, one, {element, element}), nullptr) << "two with that frame";
    EXPECT_EQ(WindowFilter::identified(merged, one, {minimized}), nullptr) << "in another state";
    EXPECT_EQ(WindowFilter::identified(merged, one, {elsewhere}), nullptr) << "no frame matches";
    // The server's list must hold exactly one such window: two leave open which is meant, and none
    // means it is not shown.
    EXPECT_EQ(WindowFilter::identified(merged, {shown, shown}, {element}), nullptr) << "two server twins";
    EXPECT_EQ(WindowFilter::identified(merged, {}, {element}), nullptr) << "not shown by the server";
}
