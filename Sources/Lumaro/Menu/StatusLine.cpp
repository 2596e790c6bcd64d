// The status headline and detail of the menu, and the status button's title.
#include "Menu/StatusLine.h"

namespace lumaro {

namespace {

/// Every text of the status line, one table a language; numbers go between a prefix and a suffix.
struct StatusTexts {
    // The fields point at string literals, so the tables own no memory. Texts with a number are
    // split around it, which lets each language choose its own wording on either side.
    const char* behind;
    const char* mcpUnavailable;
    const char* checkConnection;
    const char* onePreview;
    const char* twoPreviews;
    const char* chooseDisplay;
    const char* chooseWhere;
    const char* displayUnavailable;
    const char* reconnect;
    const char* startingIn;
    const char* seconds;
    const char* returnNow;
    const char* testing;
    // The total of 8 is part of the text. It stands in both tables and again in buttonTitle(), so
    // a different number of rows means changing all three.
    const char* rows;
    const char* closesItself;
    const char* ready;
    const char* readyDetail;

    // Both tables last until the program ends, and of() copies the texts into the strings it
    // returns. A field missing from one table would be a null pointer, which must not reach a
    // std::string.
    static const StatusTexts& of(bool german) {
        static const StatusTexts english{
            .behind = "Clicks go to the window behind.",
            .mcpUnavailable = "MCP unavailable",
            .checkConnection = "Check the local connection.",
            .onePreview = "AI preview active",
            .twoPreviews = "2 AI previews active",
            .chooseDisplay = "Choose a display",
            .chooseWhere = "Choose where new AI windows appear.",
            .displayUnavailable = "Display unavailable or ambiguous",
            .reconnect = "Reconnect it or select another display.",
            .startingIn = "Starting in ",
            .seconds = " seconds",
            .returnNow = "Return to your document now.",
            .testing = "Testing · ",
            .rows = "/8 rows",
            .closesItself = "The test window closes automatically.",
            .ready = "Ready",
            .readyDetail =
                "After starting, you have 5 seconds to resume writing. The window closes automatically.",
        };
        static const StatusTexts deutsch{
            .behind = "Klicks treffen das Fenster dahinter.",
            .mcpUnavailable = "MCP nicht verfügbar",
            .checkConnection = "Lokale Verbindung prüfen.",
            .onePreview = "KI-Vorschau aktiv",
            .twoPreviews = "2 KI-Vorschauen aktiv",
            .chooseDisplay = "Bildschirm auswählen",
            .chooseWhere = "Wähle das Ziel für neue KI-Fenster.",
            .displayUnavailable = "Bildschirm fehlt oder ist nicht eindeutig",
            .reconnect = "Schließe ihn wieder an oder wähle ein anderes Ziel.",
            .startingIn = "Start in ",
            .seconds = " Sekunden",
            .returnNow = "Wechsle jetzt zurück in dein Dokument.",
            .testing = "Probe läuft · ",
            .rows = "/8 Zeilen",
            .closesItself = "Das Testfenster schließt sich selbst.",
            .ready = "Bereit",
            .readyDetail =
                "Nach dem Start hast du 5 Sekunden, um weiterzuschreiben. Die Probe schließt sich selbst.",
        };
        return german ? deutsch : english;
    }
};

} // namespace

// The order of the tests is the priority: the first that applies returns and hides everything
// below it. A missing bridge therefore outranks an active preview, and a preview outranks a
// missing display or a running test.
StatusLine StatusLine::of(const State& s, bool german) {
    const StatusTexts& w = StatusTexts::of(german);
    if (s.bridgeMissing)
        return {w.mcpUnavailable, w.checkConnection};
    // With 0 agents neither preview test matches, and the display decides next.
    if (s.agents == 1)
        return {w.onePreview, w.behind};
    if (s.agents == 2)
        return {w.twoPreviews, w.behind};
    // Asked before resolving, so that a user who has picked nothing is told to choose a display,
    // not to reconnect one.
    if (!s.chosen)
        return {w.chooseDisplay, w.chooseWhere};
    if (!s.resolves)
        return {w.displayUnavailable, w.reconnect};
    // The countdown comes before the row count: busy with countdown 3 gives "Starting in 3
    // seconds". Once it reaches 0, the next test takes over, and row 5 gives "Testing · 5/8 rows".
    if (s.busy && s.countdown >= 1)
        return {w.startingIn + std::to_string(s.countdown) + w.seconds, w.returnNow};
    if (s.busy)
        return {w.testing + std::to_string(s.row) + w.rows, w.closesItself};
    // The last result is shown as stored, whatever the language asked for, and only when no test
    // is running and the chosen display resolves.
    if (s.result)
        return {s.result->first, s.result->second};
    return {w.ready, w.readyDetail};
}

// Tests in the same order as of(), so the countdown wins over the rows, but it ignores previews
// and the display. The leading space keeps the number apart from the symbol beside it.
std::string StatusLine::buttonTitle(bool busy, int countdown, int row) {
    if (busy && countdown >= 1)
        return " " + std::to_string(countdown);
    if (busy)
        return " " + std::to_string(row) + "/8";
    return "";
}

} // namespace lumaro
