// The status headline and detail of the menu, and the status button's title.
#include "Menu/StatusLine.h"

namespace lumaro {

StatusLine StatusLine::of(const State& s, bool german) {
    auto pick = [german](const char* en, const char* de) { return std::string(german ? de : en); };
    const std::string behind =
        pick("Clicks go to the window behind.", "Klicks treffen das Fenster dahinter.");
    if (s.bridgeMissing)
        return {pick("MCP unavailable", "MCP nicht verfügbar"),
                pick("Check the local connection.", "Lokale Verbindung prüfen.")};
    if (s.agents == 1)
        return {pick("AI preview active", "KI-Vorschau aktiv"), behind};
    if (s.agents == 2)
        return {pick("2 AI previews active", "2 KI-Vorschauen aktiv"), behind};
    if (!s.chosen)
        return {pick("Choose a display", "Bildschirm auswählen"),
                pick("Choose where new AI windows appear.", "Wähle das Ziel für neue KI-Fenster.")};
    if (!s.resolves)
        return {pick("Display unavailable or ambiguous", "Bildschirm fehlt oder ist nicht eindeutig"),
                pick("Reconnect it or select another display.",
                     "Schließe ihn wieder an oder wähle ein anderes Ziel.")};
    if (s.busy && s.countdown >= 1)
        return {german ? "Start in " + std::to_string(s.countdown) + " Sekunden"
                       : "Starting in " + std::to_string(s.countdown) + " seconds",
                pick("Return to your document now.", "Wechsle jetzt zurück in dein Dokument.")};
    if (s.busy)
        return {german ? "Probe läuft · " + std::to_string(s.row) + "/8 Zeilen"
                       : "Testing · " + std::to_string(s.row) + "/8 rows",
                pick("The test window closes automatically.", "Das Testfenster schließt sich selbst.")};
    if (s.result)
        return {s.result->first, s.result->second};
    return {pick("Ready", "Bereit"),
            pick("After starting, you have 5 seconds to resume writing. The window closes automatically.",
                 "Nach dem Start hast du 5 Sekunden, um weiterzuschreiben. Die Probe schließt sich selbst.")};
}

std::string StatusLine::buttonTitle(bool busy, int countdown, int row) {
    if (busy && countdown >= 1)
        return " " + std::to_string(countdown);
    if (busy)
        return " " + std::to_string(row) + "/8";
    return "";
}

} // namespace lumaro
