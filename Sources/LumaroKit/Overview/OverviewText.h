// Every text of the window overview, in English and German, and the texts built from its values.
#pragma once

#include "DeskScreen.h"
#include "DeskWindow.h"
#include "WindowAccess.h"

#include <optional>
#include <string>

namespace lumaro {

struct OverviewText {
    bool german = false;

    std::string title() const;
    /// "2 displays  ·  3 windows": the number of displays and of matching windows.
    std::string subtitle(std::size_t displays, std::size_t windows) const;
    std::string searchPlaceholder() const;
    std::string clearSearch() const;
    std::string refresh() const;
    std::string noDisplay() const;

    /// The one-line state of the AI display: `valid` is the usable chosen display, `selected` the choice.
    std::string status(const std::optional<DeskScreen>& valid,
                       const std::optional<std::string>& selected) const;
    std::string switchNote() const;
    /// "Other entries (n)".
    std::string otherEntries(std::size_t count) const;
    std::string otherHeading() const;
    std::string otherExplanation() const;
    /// The access line: the model's notice when there is one, else what the scope allows.
    std::string access(const std::string& message, WindowAccess scope) const;
    std::string setUpAccess() const;

    /// The column header's first line: the number, three spaces and the label.
    std::string columnName(const DeskScreen& screen, int number) const;
    /// The column header's second line: the display's size and its number of windows.
    std::string columnDetail(const DeskScreen& screen, std::size_t windows) const;
    /// The choose button's text for a display that is (`ai`) or is not the AI display.
    std::string choose(const DeskScreen& screen, bool ai) const;
    /// The choose button's accessible name, the same in every state.
    std::string chooseName(const DeskScreen& screen) const;
    /// The empty column's text, with or without a search.
    std::string empty(bool searching) const;

    /// A row's name: the title, else the app's name, on one line.
    std::string rowName(const DeskWindow& window) const;
    /// A row's details: the app (or the size when the title is empty) and the state.
    std::string rowDetails(const DeskWindow& window) const;
    std::string moveTo() const;
    /// The move button's and menu's name, which tells the rows apart: "Move <row name> to".
    std::string moveName(const DeskWindow& window) const;
    std::string moveWindow() const;

    std::string state(DeskWindow::State state) const;
    /// "1 window", "2 windows"; German always "Fenster".
    std::string count(std::size_t n) const;

    std::string incomplete() const;
    std::string notConfirmed() const;

    /// The integer parts of a size: "800 × 600".
    static std::string size(const Rect& frame);
    /// Line breaks (CR LF counting once) become single spaces.
    static std::string oneLine(const std::string& text);

private:
    std::string pick(const char* english, const char* deutsch) const { return german ? deutsch : english; }
};

} // namespace lumaro
