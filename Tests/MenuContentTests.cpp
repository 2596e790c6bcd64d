// Whether the menu's selection names an available display.
#include "Menu/MenuContent.h"

#include <gtest/gtest.h>

using namespace lumaro;

namespace {

// Each row supplies the displays and the selection; the other fields of MenuContent keep their
// defaults, so valid() is judged on these two.
struct Case {
    const char* name;
    std::vector<TargetChoice> displays;
    std::optional<std::string> selected;
    bool valid;
};

class MenuValid : public testing::TestWithParam<Case> {};

TEST_P(MenuValid, SelectionMustNameAnAvailableChoice) {
    MenuContent content;
    content.displays = GetParam().displays;
    content.selected = GetParam().selected;
    EXPECT_EQ(content.valid(), GetParam().valid);
}

const TargetChoice a{"A", "Left", "1920 × 1080", false, true};
// Shares the identifier "A" with the entry above but is unavailable, so one identifier can occur
// both ways in a list.
const TargetChoice aOff{"A", "Left", "Unavailable", false, false};
const TargetChoice b{"B", "Right", "400 × 500", false, false};

// In the last row the first match for "A" is unavailable and the usable one comes third. A lookup
// that stopped at the first match would answer false, where true is expected.
INSTANTIATE_TEST_SUITE_P(Rows, MenuValid,
                         testing::Values(Case{"NoDisplays", {}, "A", false},
                                         Case{"NothingSelected", {a, b}, {}, false},
                                         Case{"SelectedAvailable", {a, b}, "A", true},
                                         Case{"SelectedUnavailable", {a, b}, "B", false},
                                         Case{"SelectedUnknown", {a, b}, "C", false},
                                         Case{"LaterAvailableChoiceCounts", {aOff, b, a}, "A", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
