// Panel frames on a display and resolving a display identifier among the connected ones.
#include "Monitor.h"

#include <gtest/gtest.h>

using lumaro::Monitor;
using lumaro::Rect;

namespace {

// An empty panel means the display cannot hold one; the name is printed when a row fails.
struct PanelCase {
    const char* name;
    Monitor monitor;
    std::optional<Rect> panel;
};

// The panel is 520 by 588, centred with its origin floored: 1470 by 919 gives (1470 - 520) / 2 =
// 475 and 165.5, so 165. A left edge of -1920.5 gives -1220.5, which floors to -1221 where
// truncation would give -1220. A display too small for that keeps a margin of 12 on each side, so
// 500 by 560 leaves 476 by 536. Under 450 wide or 540 high there is no panel.
const PanelCase panelCases[] = {
    {"full hd", {"A", {0, 0, 1920, 1080}, false}, Rect{700, 246, 520, 588}},
    {"odd centre floored", {"A", {0, 0, 1470, 919}, false}, Rect{475, 165, 520, 588}},
    {"small display shrinks panel", {"A", {0, 0, 500, 560}, false}, Rect{12, 12, 476, 536}},
    {"minimum size", {"A", {0, 0, 450, 540}, false}, Rect{12, 12, 426, 516}},
    {"negative origin floors down", {"A", {-1920.5, -5, 1920, 1080}, false}, Rect{-1221, 241, 520, 588}},
    {"too narrow", {"A", {0, 0, 449, 900}, false}, std::nullopt},
    {"too low", {"A", {0, 0, 900, 539}, false}, std::nullopt},
    {"mirrored", {"A", {0, 0, 1920, 1080}, true}, std::nullopt},
    {"empty identifier", {"", {0, 0, 1920, 1080}, false}, std::nullopt},
    {"not a number", {"A", {0, 0, std::nan(""), 1080}, false}, std::nullopt},
};

} // namespace

TEST(Monitor, Panel) {
    for (const auto& c : panelCases) {
        EXPECT_EQ(c.monitor.panel(), c.panel) << c.name;
        // Preview slots and the menu rows ask the same question without the frame.
        EXPECT_EQ(c.monitor.canHoldPanel(), c.panel.has_value()) << c.name;
    }
}

TEST(Monitor, Resolve) {
    const Monitor a{"A", {0, 0, 1920, 1080}, false};
    const Monitor b{"B", {1920, 0, 1920, 1080}, false};
    const Monitor b2{"B", {3840, 0, 1920, 1080}, false};
    // Only 400 wide, under the 450 a panel needs, so its identifier matches but resolves to
    // nothing.
    const Monitor small{"S", {0, 0, 400, 800}, false};
    struct Case {
        const char* name;
        std::optional<std::string> id;
        std::vector<Monitor> from;
        std::optional<Monitor> result;
    };
    // A duplicate identifier is ambiguous and gives nothing, rather than the first match.
    const Case cases[] = {
        {"absent identifier", std::nullopt, {a, b}, std::nullopt},
        {"unknown identifier", "C", {a, b}, std::nullopt},
        {"one match", "B", {a, b}, b},
        {"two of that identifier", "B", {a, b, b2}, std::nullopt},
        {"match without room for a panel", "S", {a, small}, std::nullopt},
        {"empty list", "A", {}, std::nullopt},
        {"empty identifier never matches usable", "", {Monitor{"", {0, 0, 1920, 1080}, false}}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Monitor::resolve(c.id, c.from), c.result) << c.name;
        // find must agree with resolve; its index is turned back into a monitor so that both share
        // one expected value.
        const auto index = Monitor::find(c.id, c.from);
        EXPECT_EQ(index ? std::optional<Monitor>(c.from[*index]) : std::nullopt, c.result) << c.name;
    }
}
