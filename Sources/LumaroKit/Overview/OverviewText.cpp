// The overview's texts.
#include "Overview/OverviewText.h"

#include <cmath>

namespace lumaro {

namespace {

// Composes the overview's wording in English or German from displays, windows and counts. Fixed
// phrases go through pick, which takes the English text first and the German second; where plural
// or word order differs, german is tested directly. Labels, titles and application names pass
// through oneLine before they are joined to other text, so a line break inside them cannot split a
// row. Frame sizes pass through integer, which copes with values that are not finite.
constexpr const char* dot = " \u00b7 ";
constexpr const char* wideDot = "  \u00b7  ";

std::string integer(double value) {
    // Converting a NaN, an infinity or an out-of-range double to long long is undefined, so these
    // are caught first. The limit of 1e15 lies well inside the range of long long.
    if (!std::isfinite(value) || std::fabs(value) > 1e15)
        return "0";
    // The fraction is dropped, not rounded: 1279.9 gives "1279".
    return std::to_string(static_cast<long long>(std::trunc(value)));
}

} // namespace

std::string OverviewText::title() const {
    return pick("Window overview", "Fensterübersicht");
}

std::string OverviewText::subtitle(std::size_t displays, std::size_t windows) const {
    // Only exactly one takes the singular, so zero reads "0 displays".
    const std::string noun = displays == 1 ? pick("display", "Bildschirm") : pick("displays", "Bildschirme");
    return std::to_string(displays) + " " + noun + wideDot + count(windows);
}

std::string OverviewText::searchPlaceholder() const {
    return pick("App or window title", "App oder Fenstertitel");
}
std::string OverviewText::clearSearch() const {
    return pick("Clear search", "Suche löschen");
}
std::string OverviewText::refresh() const {
    return pick("Refresh", "Aktualisieren");
}
std::string OverviewText::noDisplay() const {
    return pick("No display available", "Kein Display verfügbar");
}

std::string OverviewText::status(const std::optional<DeskScreen>& valid,
                                 const std::optional<std::string>& selected) const {
    // The order matters: a usable display wins, then a choice that cannot be used at present reads
    // as paused, and only a missing choice asks for one. The selected identifier is tested for
    // presence and never shown.
    if (valid)
        return pick("AI display", "KI-Display") + dot + oneLine(valid->label);
    if (selected)
        return pick("AI display unavailable \u00b7 paused", "KI-Display fehlt \u00b7 pausiert");
    return pick("Choose an AI display", "KI-Display auswählen");
}

std::string OverviewText::switchNote() const {
    return pick("Switching closes AI windows.", "Ein Wechsel schließt die KI-Fenster.");
}
std::string OverviewText::otherEntries(std::size_t count) const {
    // Built on the heading so that both keep the same wording.
    return otherHeading() + " (" + std::to_string(count) + ")";
}
std::string OverviewText::otherHeading() const {
    return pick("Other entries", "Weitere Einträge");
}
std::string OverviewText::otherExplanation() const {
    return pick("Outside the displays or not confirmed as open windows. May include helper surfaces.",
                "Außerhalb der Displays oder von macOS nicht als offene Fenster bestätigt. Auch Hilfsflächen "
                "sind möglich.");
}

std::string OverviewText::access(const std::string& message, WindowAccess scope) const {
    // A message from the caller replaces the scope text entirely.
    if (!message.empty())
        return message;
    if (scope == WindowAccess::all)
        return pick("Lumaro has access to all apps.", "Lumaro hat Zugriff auf alle Apps.");
    // Reached for every scope but all, so having no access gives the same prompt as having partial
    // access.
    return pick("Choose apps for automatic routing.", "Wähle die Apps für die automatische Zuordnung.");
}
std::string OverviewText::setUpAccess() const {
    return pick("Set up app access", "App-Zugriff einrichten");
}

std::string OverviewText::columnName(const DeskScreen& screen, int number) const {
    // The number is printed as passed; the caller decides where counting starts.
    return std::to_string(number) + "   " + oneLine(screen.label);
}
std::string OverviewText::columnDetail(const DeskScreen& screen, std::size_t windows) const {
    return size(screen.frame) + wideDot + count(windows);
}
std::string OverviewText::choose(const DeskScreen& screen, bool ai) const {
    // Checked before the choice, so an unavailable display reads "Unavailable" even when it is the
    // chosen one.
    if (!screen.available)
        return pick("Unavailable", "Nicht verfügbar");
    return ai ? pick("AI display", "KI-Display") : pick("Set as AI display", "Als KI-Display wählen");
}
std::string OverviewText::chooseName(const DeskScreen& screen) const {
    // Unlike the text from choose, this name does not change with the display's availability or
    // selection.
    return oneLine(screen.label) + ", " + pick("AI display", "KI-Display");
}
std::string OverviewText::empty(bool searching) const {
    return searching ? pick("No matches", "Keine Treffer") : pick("No windows", "Keine Fenster");
}

std::string OverviewText::rowName(const DeskWindow& window) const {
    return oneLine(window.title.empty() ? window.app : window.title);
}
std::string OverviewText::rowDetails(const DeskWindow& window) const {
    // An untitled window already has its application as row name, so the size takes that place
    // here. Untitled, "Editor" at 800 by 600 gives "800 × 600 · On desktop"; titled "Plan", the
    // row is named "Plan" and the details read "Editor · On desktop".
    const std::string first = window.title.empty() ? size(window.frame) : oneLine(window.app);
    return first + dot + state(window.state);
}
std::string OverviewText::moveTo() const {
    return pick("Move to", "Verschieben nach");
}
std::string OverviewText::moveName(const DeskWindow& window) const {
    // The window's name stands before the verb in German and after it in English, so a shared
    // prefix would not work.
    return german ? rowName(window) + " verschieben nach" : "Move " + rowName(window) + " to";
}
std::string OverviewText::moveWindow() const {
    return pick("Move window", "Fenster verschieben");
}

std::string OverviewText::state(DeskWindow::State state) const {
    // There is no default branch, which lets compilers warn when a new state is not handled. The
    // uncertain state leaves the switch and shares the final return, so the function returns a
    // text on every path.
    switch (state) {
    case DeskWindow::State::visible:
        return pick("On desktop", "Auf dem Schreibtisch");
    case DeskWindow::State::minimized:
        return pick("Minimized", "Minimiert");
    case DeskWindow::State::hidden:
        return pick("Hidden", "Ausgeblendet");
    case DeskWindow::State::other:
        return pick("Background", "Im Hintergrund");
    case DeskWindow::State::uncertain:
        break;
    }
    return pick("Unconfirmed", "Unbestätigt");
}

std::string OverviewText::count(std::size_t n) const {
    // German uses the same word for one and many; English needs the singular for exactly one.
    return std::to_string(n) + " " + (german ? "Fenster" : n == 1 ? "window" : "windows");
}

std::string OverviewText::incomplete() const {
    return pick("Some apps are not responding. The list may be incomplete.",
                "Einige Apps antworten nicht. Liste eventuell unvollständig.");
}
std::string OverviewText::notConfirmed() const {
    return pick("Position not confirmed. Check window and display.",
                "Position nicht bestätigt. Bitte Fenster und Display prüfen.");
}

std::string OverviewText::size(const Rect& frame) {
    return integer(frame.width) + " \u00d7 " + integer(frame.height);
}

std::string OverviewText::oneLine(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // Works on UTF-8 bytes. Each recognised break becomes one space, so the result is never longer
    // than the input and the reserved size suffices.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\r') {
            // A CR LF pair counts as one break: "a\r\nb" becomes "a b", while two line feeds in a
            // row leave two spaces.
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += ' ';
        } else if (c == '\n' || c == '\v' || c == '\f') {
            out += ' ';
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) {
            out += ' '; // U+0085
            // Skips the second byte of the sequence, which would otherwise be copied alone and
            // leave invalid UTF-8.
            ++i;
        } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                    static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            out += ' '; // U+2028, U+2029
            i += 2;
        } else {
            // Other characters sharing a lead byte with the breaks arrive here unchanged, such as
            // the middle dot, bytes C2 B7.
            out += text[i];
        }
    }
    return out;
}

} // namespace lumaro
