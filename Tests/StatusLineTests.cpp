// The menu's status texts, first matching row wins, and the status button's title.
#include "Menu/StatusLine.h"

#include <gtest/gtest.h>

using namespace lumaro;

namespace {

// Checks which text a status state gives, in both languages, and the short title on the button.
// Each row pairs a state with its two expected texts, and the parameterised test asks
// StatusLine::of with false for English and true for German. The states start from ready(), and
// with() changes a few fields, so a row names just what sets it apart. Several rows fulfil more
// than one condition at once, which pins the order of precedence.
struct Row {
    const char* name;
    StatusLine::State state;
    StatusLine english, german;
};

// The baseline: a chosen display that resolves and nothing else set reads "Ready", as the last row
// checks.
StatusLine::State ready() {
    StatusLine::State s;
    s.chosen = true;
    s.resolves = true;
    return s;
}

// Changes a fresh copy of the baseline, so no row can affect another.
template <typename F> StatusLine::State with(F change) {
    StatusLine::State s = ready();
    change(s);
    return s;
}

// The row with two previews reuses only the detail; its headline carries the count.
const StatusLine previewEn{"AI preview active", "Clicks go to the window behind."};
const StatusLine previewDe{"KI-Vorschau aktiv", "Klicks treffen das Fenster dahinter."};

class StatusTable : public testing::TestWithParam<Row> {};

TEST_P(StatusTable, FirstMatchingRowInBothLanguages) {
    EXPECT_EQ(StatusLine::of(GetParam().state, false), GetParam().english);
    EXPECT_EQ(StatusLine::of(GetParam().state, true), GetParam().german);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, StatusTable,
    testing::Values(
        Row{"NoServerBeatsPreviewsAndChoice",
            with([](auto& s) {
                // Two previews alone would read "2 AI previews active"; the missing bridge has to
                // win.
                s.bridgeMissing = true;
                s.agents = 2;
            }),
            {"MCP unavailable", "Check the local connection."},
            {"MCP nicht verfügbar", "Lokale Verbindung prüfen."}},
        Row{"OnePreviewEvenWithoutChoice", with([](auto& s) {
                // Without the preview this state would read "Choose a display".
                s.agents = 1;
                s.chosen = false;
                s.resolves = false;
            }),
            previewEn, previewDe},
        Row{"TwoPreviews",
            with([](auto& s) { s.agents = 2; }),
            {"2 AI previews active", previewEn.detail},
            {"2 KI-Vorschauen aktiv", previewDe.detail}},
        Row{"NothingChosen",
            with([](auto& s) {
                s.chosen = false;
                s.resolves = false;
            }),
            {"Choose a display", "Choose where new AI windows appear."},
            {"Bildschirm auswählen", "Wähle das Ziel für neue KI-Fenster."}},
        Row{"ChoiceDoesNotResolveEvenWhileBusy",
            with([](auto& s) {
                // Busy with a countdown of 3 would otherwise announce the start, so the unresolved
                // choice must be tested before it.
                s.resolves = false;
                s.busy = true;
                s.countdown = 3;
            }),
            {"Display unavailable or ambiguous", "Reconnect it or select another display."},
            {"Bildschirm fehlt oder ist nicht eindeutig",
             "Schließe ihn wieder an oder wähle ein anderes Ziel."}},
        Row{"CountdownOneKeepsThePlural",
            with([](auto& s) {
                s.busy = true;
                s.countdown = 1;
            }),
            {"Starting in 1 seconds", "Return to your document now."},
            {"Start in 1 Sekunden", "Wechsle jetzt zurück in dein Dokument."}},
        Row{"Testing",
            with([](auto& s) {
                s.busy = true;
                // A busy state with the countdown at 0 shows the rows instead. The old result is
                // set to prove that it stays hidden during a test.
                s.countdown = 0;
                s.row = 5;
                s.result = {{"old", "result"}};
            }),
            {"Testing · 5/8 rows", "The test window closes automatically."},
            {"Probe läuft · 5/8 Zeilen", "Das Testfenster schließt sich selbst."}},
        Row{"LastResult",
            with([](auto& s) {
                // The result is shown as it stands, so both languages expect the same words.
                s.result = {{"Test passed", "All rows."}};
            }),
            {"Test passed", "All rows."},
            {"Test passed", "All rows."}},
        Row{"Ready",
            ready(),
            {"Ready",
             "After starting, you have 5 seconds to resume writing. The window closes automatically."},
            {"Bereit",
             "Nach dem Start hast du 5 Sekunden, um weiterzuschreiben. Die Probe schließt sich selbst."}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StatusLine, ButtonTitle) {
    // A running countdown gives the bare number, without "/8".
    EXPECT_EQ(StatusLine::buttonTitle(true, 3, 0), " 3");
    EXPECT_EQ(StatusLine::buttonTitle(true, 0, 5), " 5/8");
    // A countdown below zero counts as over: -1 with row 0 gives " 0/8", not " -1".
    EXPECT_EQ(StatusLine::buttonTitle(true, -1, 0), " 0/8");
    // With the first argument false, the numbers 3 and 5 are ignored.
    EXPECT_EQ(StatusLine::buttonTitle(false, 3, 5), "");
}

} // namespace
