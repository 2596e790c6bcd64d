// One display column of the overview: its parts, kept so that a scan updates them in place.
#pragma once

#include "DeskScreen.h"

#include <string>
#include <vector>

class QLabel;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace lumaro {

class ChooseButton;
class ElidedLabel;
class LineSymbol;
class OverviewCard;
class WindowRow;

struct OverviewColumn {
    DeskScreen screen;
    int number = 0;
    OverviewCard* frame = nullptr;
    LineSymbol* kind = nullptr;
    ElidedLabel* name = nullptr;
    QLabel* detail = nullptr;
    ChooseButton* choose = nullptr;
    QLabel* empty = nullptr;
    QScrollArea* scroll = nullptr;
    QWidget* list = nullptr;
    QVBoxLayout* lines = nullptr;
    /// The rows of the display's windows, matching the search or not, in the model's order.
    std::vector<WindowRow*> rows;
    /// The display's windows whose rows are still to be made, a slice a turn; the list stays hidden until
    /// the last one is made.
    std::vector<std::string> unmade;
    /// The list was hidden for its fill and shows when the fill ends.
    bool filling = false;
};

} // namespace lumaro
