// The overview's classification of windows by display, its other entries, the search and the move conditions.
#include "Overview/DesktopLists.h"

#include <gtest/gtest.h>

using namespace lumaro;

namespace {

// The displays share one name, so the tests tell them apart by identifier. Pass false as the last
// argument for a display that is listed but cannot be used.
DeskScreen screen(std::string id, Rect frame, bool available = true) {
    return {std::move(id), "Display", frame, available, false};
}

// Windows are movable unless a test clears the flag, so a refused move in the tests below has to
// come from the condition under test.
DeskWindow window(std::string id, Rect frame, DeskWindow::State state = DeskWindow::State::visible,
                  std::string app = "App", std::string title = "") {
    DeskWindow w;
    w.id = std::move(id);
    w.frame = frame;
    w.state = state;
    w.app = std::move(app);
    w.title = std::move(title);
    w.movable = true;
    return w;
}

// Two displays side by side; "b" sorts before "c" although it is listed second.
const std::vector<DeskScreen> pair{screen("c", {0, 0, 1000, 800}), screen("b", {1000, 0, 1000, 800})};

// A frame is x, y, width and height. An `expected` of std::nullopt means that the window belongs
// to no display.
struct DisplayCase {
    const char* name;
    Rect frame;
    std::optional<std::string> expected;
};

class DisplayOfTest : public testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayOfTest, LargestOverlapWins) {
    EXPECT_EQ(DesktopLists::displayOf(window("w", GetParam().frame), pair), GetParam().expected);
}

// The displays cover x from 0 to 1000 and from 1000 to 2000. A window from 900 to 1200 has 100 on
// "c" and 200 on "b", so "b" wins; one from 900 to 1100 has 100 on each, and the identifier
// decides. A shared edge or a height of zero gives no area and therefore no display. The case
// names become part of the test names, hence the underscores.
INSTANTIATE_TEST_SUITE_P(
    Frames, DisplayOfTest,
    testing::Values(DisplayCase{"inside_first", {10, 10, 300, 200}, "c"},
                    DisplayCase{"mostly_on_second", {900, 10, 300, 200}, "b"},
                    DisplayCase{"equal_halves_go_to_the_smaller_identifier", {900, 10, 200, 200}, "b"},
                    DisplayCase{"touching_an_edge_only", {2000, 0, 100, 100}, std::nullopt},
                    DisplayCase{"zero_height_strip", {10, 800, 100, 0}, std::nullopt},
                    DisplayCase{"outside_every_display", {-500, -500, 100, 100}, std::nullopt},
                    DisplayCase{"not_a_number", {NAN, 0, 100, 100}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The window has 100 by 100 on each display. Trying both orders rules out an answer that merely
// takes the first or the last display of the list.
TEST(DesktopListsTest, EqualOverlapGoesToTheSmallerIdentifierWhateverTheOrder) {
    const std::vector<DeskScreen> reversed{pair[1], pair[0]};
    const DeskWindow straddling = window("w", {900, 0, 200, 100});
    EXPECT_EQ(DesktopLists::displayOf(straddling, pair), "b");
    EXPECT_EQ(DesktopLists::displayOf(straddling, reversed), "b");
}

TEST(DesktopListsTest, EveryWindowIsConfirmedOrAnOtherEntry) {
    using S = DeskWindow::State;
    // The state `uncertain` keeps a window out of the confirmed list even though its frame lies on
    // a display. The states minimized, hidden and other do not. The last window is visible but
    // starts at x = 5000, past the right edge at 2000.
    const std::vector<DeskWindow> windows{
        window("visible", {10, 10, 100, 100}, S::visible),
        window("uncertain-on-display", {10, 10, 100, 100}, S::uncertain),
        window("minimized", {10, 10, 100, 100}, S::minimized),
        window("hidden", {1100, 10, 100, 100}, S::hidden),
        window("background", {1100, 10, 100, 100}, S::other),
        window("off-screen", {5000, 10, 100, 100}, S::visible),
    };
    const DesktopLists lists(pair, windows, std::nullopt, "");
    std::vector<std::string> confirmed, extras;
    for (const DeskWindow& w : lists.confirmed())
        confirmed.push_back(w.id);
    for (const DeskWindow& w : lists.extras())
        extras.push_back(w.id);
    // Both lists keep the order of the input, and together they hold the six windows once each.
    EXPECT_EQ(confirmed, (std::vector<std::string>{"visible", "minimized", "hidden", "background"}));
    EXPECT_EQ(extras, (std::vector<std::string>{"uncertain-on-display", "off-screen"}));
    // "b" has the hidden and the background window, "c" the visible and the minimized one.
    EXPECT_EQ(lists.on("b").size(), 2u);
    EXPECT_EQ(lists.on("c").size(), 2u);
}

// With no display to overlap, even a visible window cannot be confirmed. An empty search does not
// bring it into the matches either; it remains among the extras.
TEST(DesktopListsTest, WithoutDisplaysEverythingIsAnOtherEntry) {
    const DesktopLists lists({}, {window("a", {0, 0, 10, 10})}, std::nullopt, "");
    EXPECT_TRUE(lists.confirmed().empty());
    EXPECT_TRUE(lists.matches().empty());
    EXPECT_EQ(lists.extras().size(), 1u);
}

TEST(DesktopListsTest, TheSearchFiltersByAppThenTitle) {
    // "lost" lies on no display and is the one extra entry, so each search below is checked
    // against both lists.
    const std::vector<DeskWindow> windows{
        window("editor", {10, 10, 100, 100}, DeskWindow::State::visible, "TextEdit", "Notes"),
        window("browser", {1100, 10, 100, 100}, DeskWindow::State::visible, "Chromium", "Café-Menü"),
        window("spaced", {10, 10, 100, 100}, DeskWindow::State::visible, "Terminal", "two words"),
        window("lost", {5000, 10, 100, 100}, DeskWindow::State::visible, "Café", ""),
        window("lines", {10, 10, 100, 100}, DeskWindow::State::visible, "Viewer", "Line one\nLine two"),
    };
    // `extras` counts the other entries that match the search, not their total.
    struct Case {
        const char* search;
        std::vector<std::string> matches;
        std::size_t extras;
    };
    // A title's line breaks are searched as the spaces its row shows.
    for (const Case& c :
         {Case{"", {"editor", "browser", "spaced", "lines"}, 1}, Case{"textedit", {"editor"}, 0},
          Case{"cafe", {"browser"}, 1}, Case{" ", {"spaced", "lines"}, 0}, Case{"zzz", {}, 0},
          Case{"one Line", {"lines"}, 0}}) {
        // "cafe" finds "Café-Menü" by title and the extra "Café" by app, so case and accents do
        // not matter. A single space is a real search and is not trimmed: it finds the two titles
        // with spaces but not "TextEdit" with "Notes", so app and title are not joined by a space.
        // "one Line" matches across the line break.
        const DesktopLists lists(pair, windows, std::nullopt, c.search);
        std::vector<std::string> ids;
        for (const DeskWindow& w : lists.matches())
            ids.push_back(w.id);
        EXPECT_EQ(ids, c.matches) << '"' << c.search << '"';
        EXPECT_EQ(lists.matchingExtras().size(), c.extras) << '"' << c.search << '"';
        EXPECT_EQ(lists.extras().size(), 1u) << "the button still counts every other entry";
    }
}

TEST(DesktopListsTest, AnUnavailableChoiceIsNeverTheAIDisplay) {
    // The four choices are a usable display, one that is listed but unavailable, one that is not
    // listed and none; the first alone gives a result.
    const std::vector<DeskScreen> screens{screen("a", {0, 0, 100, 100}),
                                          screen("u", {100, 0, 100, 100}, false)};
    EXPECT_EQ(DesktopLists(screens, {}, "a", "").valid()->id, "a");
    EXPECT_FALSE(DesktopLists(screens, {}, "u", "").valid());
    EXPECT_FALSE(DesktopLists(screens, {}, "gone", "").valid());
    EXPECT_FALSE(DesktopLists(screens, {}, std::nullopt, "").valid());
}

TEST(DesktopListsTest, MoveTargetsAndTheMenuCondition) {
    const std::vector<DeskScreen> screens{screen("a", {0, 0, 100, 100}), screen("b", {100, 0, 100, 100}),
                                          screen("u", {200, 0, 100, 100}, false)};
    const DesktopLists lists(screens, {}, std::nullopt, "");
    // The current display and the unavailable one drop out, which leaves "b". Without a current
    // display, "a" is a target as well.
    ASSERT_EQ(lists.targets("a").size(), 1u);
    EXPECT_EQ(lists.targets("a")[0].id, "b");
    EXPECT_EQ(lists.targets(std::nullopt).size(), 2u);

    const DeskWindow movable = window("m", {0, 0, 10, 10});
    // A copy with one flag changed, so the two windows differ in nothing else.
    DeskWindow fixed = movable;
    fixed.movable = false;
    const auto targets = lists.targets("a");
    struct Case {
        const char* name;
        WindowAccess scope;
        DeskWindow window;
        std::optional<std::string> current;
        std::vector<DeskScreen> targets;
        bool offered;
    };
    // The refused rows start from the first one and each takes away one condition: access,
    // movability, a current display or a target. The row for other entries still has two targets,
    // so the missing current display alone decides it.
    for (const Case& c : {
             Case{"all", WindowAccess::all, movable, "a", targets, true},
             Case{"selected", WindowAccess::selected, movable, "a", targets, true},
             Case{"no access", WindowAccess::none, movable, "a", targets, false},
             Case{"not movable", WindowAccess::all, fixed, "a", targets, false},
             Case{"other entries", WindowAccess::all, movable, std::nullopt, lists.targets(std::nullopt),
                  false},
             Case{"only display", WindowAccess::all, movable, "a", {}, false},
         })
        EXPECT_EQ(DesktopLists::offersMove(c.scope, c.window, c.current, c.targets), c.offered) << c.name;
}

} // namespace
