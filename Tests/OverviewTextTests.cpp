// The overview's status line, counts, row texts and access line in both languages.
#include "Overview/OverviewText.h"

#include <gtest/gtest.h>

using namespace lumaro;

namespace {

// The flag selects German; the same calls on both objects show that only the wording differs.
const OverviewText en{false};
const OverviewText de{true};

// The size has fractions on purpose: the column detail must cut them off, so 2560.7 reads 2560 and
// not 2561.
DeskScreen studio() {
    return {"A", "Studio Display", {0, 0, 2560.7, 1440.2}, true, false};
}

TEST(OverviewTextTest, Counts) {
    struct Case {
        std::size_t n;
        const char* english;
        const char* german;
    };
    // Zero takes the plural in English, while the German word is the same for every number.
    for (const Case& c : {Case{0, "0 windows", "0 Fenster"}, Case{1, "1 window", "1 Fenster"},
                          Case{2, "2 windows", "2 Fenster"}}) {
        EXPECT_EQ(en.count(c.n), c.english);
        EXPECT_EQ(de.count(c.n), c.german);
    }
    // The first argument counts displays, the second windows, and each takes its singular or
    // plural by itself.
    EXPECT_EQ(en.subtitle(1, 1), "1 display  \u00b7  1 window");
    EXPECT_EQ(en.subtitle(0, 2), "0 displays  \u00b7  2 windows");
    EXPECT_EQ(de.subtitle(1, 3), "1 Bildschirm  \u00b7  3 Fenster");
    EXPECT_EQ(de.subtitle(2, 1), "2 Bildschirme  \u00b7  1 Fenster");
}

TEST(OverviewTextTest, StatusOfTheAIDisplay) {
    EXPECT_EQ(en.status(studio(), "A"), "AI display \u00b7 Studio Display");
    EXPECT_EQ(de.status(studio(), "A"), "KI-Display \u00b7 Studio Display");
    // A remembered id without its screen means unavailable and paused; only when there is no id
    // either does the line ask for a choice.
    EXPECT_EQ(en.status(std::nullopt, "A"), "AI display unavailable \u00b7 paused");
    EXPECT_EQ(de.status(std::nullopt, "A"), "KI-Display fehlt \u00b7 pausiert");
    EXPECT_EQ(en.status(std::nullopt, std::nullopt), "Choose an AI display");
    EXPECT_EQ(de.status(std::nullopt, std::nullopt), "KI-Display auswählen");
}

TEST(OverviewTextTest, ColumnHeaderAndChooseButton) {
    DeskScreen s = studio();
    EXPECT_EQ(en.columnName(s, 2), "2   Studio Display");
    EXPECT_EQ(en.columnDetail(s, 1), "2560 \u00d7 1440  \u00b7  1 window");
    EXPECT_EQ(en.choose(s, true), "AI display");
    EXPECT_EQ(en.choose(s, false), "Set as AI display");
    EXPECT_EQ(de.choose(s, false), "Als KI-Display wählen");
    EXPECT_EQ(en.chooseName(s), "Studio Display, AI display");
    // An unavailable display overrides the chosen flag: with either value of it the button reads
    // as unavailable.
    s.available = false;
    EXPECT_EQ(en.choose(s, false), "Unavailable");
    EXPECT_EQ(de.choose(s, true), "Nicht verfügbar");
    EXPECT_EQ(en.empty(false), "No windows");
    EXPECT_EQ(en.empty(true), "No matches");
    EXPECT_EQ(de.empty(true), "Keine Treffer");
}

TEST(OverviewTextTest, RowTexts) {
    DeskWindow w;
    w.app = "Terminal";
    // The "\r\n" is one break and must give one space, not two.
    w.title = "build\r\nlog\nend";
    w.frame = {0, 0, 800.9, 600};
    w.state = DeskWindow::State::minimized;
    EXPECT_EQ(en.rowName(w), "build log end") << "one line, each break one space";
    EXPECT_EQ(en.rowDetails(w), "Terminal \u00b7 Minimized");
    // Without a title the application's name moves up into the row name, and the details show the
    // size in its place, so the name is not repeated. The fraction of 800.9 is dropped.
    w.title.clear();
    EXPECT_EQ(en.rowName(w), "Terminal");
    EXPECT_EQ(en.rowDetails(w), "800 \u00d7 600 \u00b7 Minimized");
    // These three are Unicode's line separator, paragraph separator and next-line character, which
    // count as breaks as well.
    EXPECT_EQ(OverviewText::oneLine("a\u2028b\u2029c\u0085d"), "a b c d");
}

TEST(OverviewTextTest, TheMoveButtonNamesItsWindow) {
    DeskWindow w;
    w.app = "Terminal";
    w.title = "build\nlog";
    EXPECT_EQ(en.moveName(w), "Move build log to");
    // German puts the window's name before the verb, so the name cannot simply be appended to a
    // fixed prefix.
    EXPECT_EQ(de.moveName(w), "build log verschieben nach");
    w.title.clear();
    EXPECT_EQ(en.moveName(w), "Move Terminal to") << "the app's name where the title is empty";
}

TEST(OverviewTextTest, States) {
    using S = DeskWindow::State;
    struct Case {
        S state;
        const char* english;
        const char* german;
    };
    // Only the states listed here are checked, so a new one needs its own entry.
    for (const Case& c :
         {Case{S::visible, "On desktop", "Auf dem Schreibtisch"},
          Case{S::minimized, "Minimized", "Minimiert"}, Case{S::hidden, "Hidden", "Ausgeblendet"},
          Case{S::other, "Background", "Im Hintergrund"}, Case{S::uncertain, "Unconfirmed", "Unbestätigt"}}) {
        EXPECT_EQ(en.state(c.state), c.english);
        EXPECT_EQ(de.state(c.state), c.german);
    }
}

TEST(OverviewTextTest, TheAccessLineShowsANoticeFirst) {
    EXPECT_EQ(en.access("", WindowAccess::all), "Lumaro has access to all apps.");
    EXPECT_EQ(en.access("", WindowAccess::selected), "Choose apps for automatic routing.");
    EXPECT_EQ(de.access("", WindowAccess::none), "Wähle die Apps für die automatische Zuordnung.");
    // With the same access level an empty notice gave the line about all apps; a notice replaces
    // it entirely.
    EXPECT_EQ(en.access(en.notConfirmed(), WindowAccess::all),
              "Position not confirmed. Check window and display.");
    EXPECT_EQ(en.otherEntries(0), "Other entries (0)");
    EXPECT_EQ(de.otherEntries(3), "Weitere Einträge (3)");
}

} // namespace
