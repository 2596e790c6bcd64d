// The sample data, sizes, appearances and file names of the design samples.
#include "Samples/DesignSamples.h"

#include "AgentRequest.h"
#include "Menu/MenuContent.h"
#include "Menu/MenuView.h"
#include "Overview/DesktopModel.h"
#include "Overview/Overview.h"
#include "Preview/AgentPreview.h"
#include "Qt/QtMainLoop.h"
#include "Samples/SampleRenderer.h"
#include "Setup/AccessSetup.h"
#include "Setup/BetaSetup.h"
#include "Setup/SetupModel.h"
#include "Setup/SetupModelBeta.h"
#include "Uuid.h"

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace lumaro {

namespace {

// Renders the application's views with fixed data into PNG files in one folder. Each group builds
// its models and hands `render` a function that makes the view, a size, a look and a file name;
// `render` changes the application's palette and font around that one view, so samples are drawn
// strictly one after another. Errors travel up as an optional text: nothing means success, and the
// first text ends the run, leaving the files already written in place.
struct Look {
    bool dark = false;
    // Font size in points; when empty, the application's font stays as it is.
    std::optional<double> points;
};

/// Builds the view under the appearance and renders it. The application's palette and font are set as on
/// a dark desktop or with a larger system font, before the view exists: views take their colours when
/// they are built, and widgets with style sheets take the application's rather than their parent's.
std::optional<std::string> render(const std::function<std::unique_ptr<QWidget>()>& make, QSize size,
                                  const Look& look, const std::string& folder, const std::string& name) {
    // Both are copies, put back at the end so that one sample's look does not carry over into the
    // next.
    const QPalette palette = QApplication::palette();
    const QFont font = QApplication::font();
    QApplication::setPalette(look.dark ? SampleRenderer::dark() : SampleRenderer::light());
    // A size from `inspectedPoints` wins over the one in the look; with neither, the font is not
    // touched.
    if (const auto points =
            SampleRenderer::inspectedPoints() ? SampleRenderer::inspectedPoints() : look.points)
        QApplication::setFont(SampleRenderer::font(*points));
    std::optional<std::string> failed;
    {
        // The block ends the view's life before the palette and font are restored, so the view
        // never sees them change back.
        const std::unique_ptr<QWidget> view = make();
        failed = SampleRenderer::write(*view, size, folder, name);
    }
    QApplication::setPalette(palette);
    QApplication::setFont(font);
    return failed;
}

// The ids match those in `screens`, and the samples select by them. "c" must stay last, because
// the menu sample for a missing display removes the last choice.
std::vector<TargetChoice> choices() {
    return {{"a", "16MR70", "1920 × 1200", false, true},
            {"b", "Studio Display", "2880 × 1620", false, true},
            {"c", "MacBook", "2056 × 1329", true, true}};
}

// The screens stand side by side without a gap: the second starts at x = 1920, and 1920 + 2880 =
// 4800 is where the third starts. Their sizes match the texts in `choices`.
std::vector<DeskScreen> screens() {
    return {{"a", "16MR70", {0, 0, 1920, 1200}, true, false},
            {"b", "Studio Display", {1920, -520, 2880, 1620}, true, false},
            {"c", "MacBook", {4800, 163, 2056, 1329}, true, true}};
}

// Each frame lies within one screen: "0" and "1" on "a", "2" to "4" on "b", and "5" on "c". The
// long title of "2" and the minimized, untitled "4" are there as edge cases; a frame moved across
// a border would change which screen it belongs to.
std::vector<DeskWindow> windows() {
    using State = DeskWindow::State;
    return {{"0", 0, "Safari", "WebKit", {70, 70, 1230, 990}, State::visible, true},
            {"1", 1, "Finder", "Downloads", {1000, 240, 850, 630}, State::visible, true},
            {"2",
             2,
             "TextEdit",
             "Notizen – Lumaro und ein sehr langer Projektname.txt",
             {2010, -410, 1180, 1200},
             State::visible,
             true},
            {"3", 3, "Numbers", "Planung", {3300, -410, 1360, 1200}, State::visible, true},
            {"4", 4, "Finder", "", {2000, 0, 800, 400}, State::minimized, false},
            {"5", 5, "Safari", "Lumaro", {5030, 310, 1490, 1000}, State::visible, true}};
}

// Each call draws a new random session, so two requests never stand for the same preview.
AgentRequest textRequest(AgentRequest::Agent agent, std::string title, std::string content) {
    AgentRequest r;
    r.agent = agent;
    r.session = Uuid::random();
    r.operation = AgentRequest::Operation::text;
    r.title = std::move(title);
    r.content = std::move(content);
    return r;
}

// A count of zero or less gives an empty text.
std::string repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

} // namespace

std::optional<std::string> DesignSamples::renderSamples(const std::string& given) {
    // A file URL made from an empty path names the working folder.
    const std::string folder = given.empty() ? "." : given;
    std::error_code error;
    // A folder that already exists is no error here, so samples can be rendered into it again and
    // files of the same name are replaced.
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder))
        return "Cannot make the folder " + folder + (error ? ": " + error.message() : ".");
    // Only the presence of the variable counts, not its value: SAMPLE_EN=0 still gives English.
    // Without it the samples are German.
    const bool german = !std::getenv("SAMPLE_EN");
    // Reaches only the setup and menu groups. The access group reads the variable itself, while
    // the overview and agent groups fix the look of each sample and ignore it.
    const bool dark = std::getenv("SAMPLE_DARK") != nullptr;
    if (auto failed = renderOverview(folder, german))
        return failed;
    if (auto failed = renderAccess(folder, german))
        return failed;
    if (auto failed = renderSetup(folder, german, dark))
        return failed;
    if (auto failed = renderAgents(folder, german))
        return failed;
    return renderMenus(folder, german, dark);
}

std::optional<std::string> DesignSamples::renderOverview(const std::string& folder, bool german) {
    // One model for all five: each variant's changes stay for the ones after it.
    DesktopModel model;
    model.setScreens(screens());
    model.setWindows(windows());
    // No icons: Linux has none of the application files whose icons the sample apps would show, so their
    // rows show the window symbol, as for any application without an icon.
    struct Variant {
        std::string name;
        std::optional<std::string> selected;
        WindowAccess scope;
        // Applied after the selection and scope are set; null leaves the windows as the variant
        // before left them.
        std::function<void(DesktopModel&)> change;
        Look look;
    };
    // Edits a copy of the list and sets it back as a whole, so the model gets the change through
    // its setter. Only window "2" matches. Running it again for the next variant changes nothing
    // further.
    const auto untitledTextEdit = [](DesktopModel& m) {
        auto list = m.windows();
        for (DeskWindow& w : list)
            if (w.app == "TextEdit") {
                w.title.clear();
                w.movable = false;
            }
        m.setWindows(list);
    };
    // The order matters, because the model is shared: "default" must come before the title is
    // cleared, and "empty" must come last, since no later variant could get the windows back.
    const std::vector<Variant> variants = {
        {"default", "c", WindowAccess::all, nullptr, {}},
        {"dark", "c", WindowAccess::selected, untitledTextEdit, {true, {}}},
        {"large", "c", WindowAccess::selected, untitledTextEdit, {false, 18}},
        {"missing",
         "x",
         WindowAccess::none,
         [](DesktopModel& m) {
             // Rebuilds the list from the visible windows without their titles: six windows become
             // five, as the minimized "4" drops out. The selected id "x" belongs to no screen.
             std::vector<DeskWindow> visible;
             for (const DeskWindow& w : m.windows())
                 if (w.state == DeskWindow::State::visible)
                     visible.push_back({w.id, w.pid, w.app, "", w.frame, DeskWindow::State::visible, false});
             m.setWindows(visible);
         },
         {}},
        {"empty", std::nullopt, WindowAccess::all, [](DesktopModel& m) { m.setWindows({}); }, {}},
    };
    for (const Variant& v : variants) {
        model.setSelected(v.selected);
        model.setScope(v.scope);
        // Calling an empty std::function would throw, so a variant without a change is skipped
        // here.
        if (v.change)
            v.change(model);
        // Captures the model by reference, which is enough because `render` builds, draws and
        // destroys the view before it returns.
        const auto view = [&] { return std::make_unique<Overview>(model, german); };
        if (auto failed = render(view, {1100, 760}, v.look, folder, "overview-" + v.name + "-macos.png"))
            return failed;
    }
    return std::nullopt;
}

std::optional<std::string> DesignSamples::renderAccess(const std::string& folder, bool german) {
    const bool dark = std::getenv("SAMPLE_DARK") != nullptr;
    const auto cases = SetupApp::allCases();
    const std::set<SetupApp> all(cases.begin(), cases.end());
    // Describes a machine without asking the real one. When nothing is installed, both the
    // installed set and the locations stay empty; the other three values are taken over as given.
    const auto snapshot = [&](bool installed, std::set<SetupApp> allowed, bool android, bool targeted) {
        AccessSnapshot s;
        if (installed) {
            s.installed = all;
            s.locations = {
                {SetupApp::deviceHub, "/Applications/Xcode.app/Contents/Applications/DeviceHub.app"},
                {SetupApp::simulator, "/Test/Simulator.app"},
                {SetupApp::chrome, "/Test/Google Chrome for Testing.app"},
                {SetupApp::webkit, "/Test/Playwright.app"}};
        }
        s.allowed = std::move(allowed);
        s.android = android;
        s.targeted = targeted;
        return s;
    };
    const auto chooseTwo = [](SetupSelection& s) {
        s.choose(SetupApp::chrome, true);
        s.choose(SetupApp::webkit, true);
    };
    struct State {
        std::string name;
        AccessSnapshot snapshot;
        // Steps taken on the model's selection before the view is built; null shows the snapshot
        // untouched.
        std::function<void(SetupSelection&)> steps;
    };
    const std::vector<State> states = {
        {"default", snapshot(true, {SetupApp::deviceHub}, true, true), nullptr},
        {"selected", snapshot(true, {SetupApp::deviceHub}, true, true), chooseTwo},
        {"empty", snapshot(false, {}, false, true), nullptr},
        {"complete", snapshot(true, all, true, true), nullptr},
        {"requested", snapshot(true, {SetupApp::deviceHub}, true, true),
         [chooseTwo](SetupSelection& s) {
             // The choices have to be made before the submission, so this sample is "selected"
             // carried one step further.
             chooseTwo(s);
             // The result page; the request goes nowhere.
             s.submit(s.snapshot, [](const std::vector<std::string>&) {});
         }},
        {"legacy", snapshot(true, {}, true, false), nullptr},
        {"files", snapshot(true, {SetupApp::deviceHub}, true, true),
         [](SetupSelection& s) { s.page = SetupSelection::Page::files; }},
    };
    for (const State& state : states) {
        // Every state gets a model of its own, so unlike in the overview samples no step carries
        // over and the states may stand in any order.
        SetupModel model(state.snapshot);
        if (state.steps)
            model.edit(state.steps);
        // A fixed system version, so the samples never depend on the machine: per-app targeting exists from
        // 27.3 on.
        const SystemVersion version =
            state.snapshot.targeted ? SystemVersion{27, 3, 0} : SystemVersion{26, 0, 0};
        const auto view = [&] { return std::make_unique<AccessSetup>(model, german, version); };
        // The dark look also enlarges the font to 18 points, so one run with SAMPLE_DARK covers
        // both; the light look keeps the application's font.
        const Look look = dark ? Look{true, 18} : Look{};
        if (auto failed = render(view, {610, 592}, look, folder, "setup-" + state.name + "-macos.png"))
            return failed;
    }
    return std::nullopt;
}

std::optional<std::string> DesignSamples::renderSetup(const std::string& folder, bool german, bool dark) {
    // Declared outside the loop because both models are given it and it must outlive them.
    QtMainLoop loop;
    for (const auto& [name, state] : {std::pair{"default", Registration::State::ready},
                                      std::pair{"connected", Registration::State::connected}}) {
        // No run is ever started: the states are set, the CLIs are never asked.
        SetupModelBeta model(loop, [] { return SetupModelBeta::standard(); });
        // The selected "c" has to be among these choices. Both agents get the same state, so each
        // sample shows one state throughout.
        model.displays = choices();
        model.selected = "c";
        model.states = {{Registration::Agent::codex, state}, {Registration::Agent::claude, state}};
        const auto view = [&] { return std::make_unique<BetaSetup>(model, german); };
        // `name` is a plain character pointer, so the file name starts from a std::string to make
        // the joining work.
        if (auto failed =
                render(view, {590, 590}, {dark, {}}, folder, std::string("beta-") + name + "-macos.png"))
            return failed;
    }
    return std::nullopt;
}

std::optional<std::string> DesignSamples::renderAgents(const std::string& folder, bool german) {
    const std::string content =
        german ? "Lumaro für macOS\n\nDrei Displays erkannt.\nDie Vorschau liegt auf dem MacBook."
               : "Lumaro for macOS\n\nThree displays detected.\nPreview on the MacBook.";
    // Drawn light in every run, and in the language of the run.
    const auto wide = [&] {
        return std::make_unique<AgentPreview>(textRequest(AgentRequest::Agent::codex,
                                                          german ? "Projektübersicht" : "Project overview",
                                                          content),
                                              german);
    };
    if (auto failed = render(wide, {680, 360}, {}, folder, "agent-macos.png"))
        return failed;
    // The longest text a request may carry, under a long title.
    const auto narrow = [&] {
        // The title is 8 × 8 = 64 characters and the text 9 × 100 = 900, counting the space after
        // each word. Both are German in every run; `german` only reaches the view.
        return std::make_unique<AgentPreview>(
            textRequest(AgentRequest::Agent::claude, repeated("Projekt ", 8), repeated("Beispiel ", 100)),
            german);
    };
    return render(narrow, {390, 320}, {true, {}}, folder, "agent-narrow-macos.png");
}

std::optional<std::string> DesignSamples::renderMenus(const std::string& folder, bool german, bool dark) {
    struct State {
        std::string name;
        bool allDisplays;
        std::optional<std::string> selected;
        bool busy;
        // The initialisers are positional, headline pair before detail pair and English before
        // German; since all four are strings, a swapped pair would compile and show the wrong
        // text.
        std::string en, de, enDetail, deDetail;
        int previews;
        bool automatic;
        WindowAccess scope;
    };
    const std::vector<State> states = {
        {"empty", true, std::nullopt, false, "Choose a display", "Bildschirm auswählen",
         "Choose where new AI windows appear.", "Wähle das Ziel für neue KI-Fenster.", 0, false,
         WindowAccess::none},
        {"default", true, "c", false, "2 AI previews active", "2 KI-Vorschauen aktiv",
         "Clicks go to the window behind.", "Klicks treffen das Fenster dahinter.", 2, true,
         WindowAccess::none},
        {"missing", false, "c", false, "Display unavailable", "Bildschirm fehlt",
         "Reconnect it or select another display.", "Schließe ihn wieder an oder wähle ein anderes Ziel.", 0,
         true, WindowAccess::none},
        {"waiting", true, "c", true, "Starting in 5 seconds", "Start in 5 Sekunden",
         "Return to your document now.", "Wechsle jetzt zurück in dein Dokument.", 0, true,
         WindowAccess::none},
        {"running", true, "c", true, "Testing · 3/8 rows", "Probe läuft · 3/8 Zeilen",
         "The test window closes automatically.", "Das Testfenster schließt sich selbst.", 0, true,
         WindowAccess::none},
        {"result", true, "c", false, "8/8 rows · Target detected", "8/8 Zeilen · Ziel erkannt",
         "Same active app · Pointer moved. First frame and keyboard focus unverified.",
         "Aktive App gleich · Zeiger bewegt\nErstes Bild und Eingabefokus ungeklärt.", 0, true,
         WindowAccess::selected},
    };
    for (const State& s : states) {
        MenuContent content;
        content.german = german;
        content.displays = choices();
        // Leaves two of the three choices while `selected` still names "c", which makes the
        // selected display the missing one.
        if (!s.allDisplays)
            content.displays.pop_back();
        content.selected = s.selected;
        content.busy = s.busy;
        content.headline = german ? s.de : s.en;
        content.detail = german ? s.deDetail : s.enDetail;
        content.agents = s.previews;
        content.automatic = s.automatic;
        content.scope = s.scope;
        const auto view = [&] { return std::make_unique<MenuView>(content); };
        // The title-3 font with the dark appearance, the body font with the light one.
        const Look look = dark ? Look{true, 15} : Look{};
        // The empty QSize is invalid (-1 by -1), so unlike the other groups the menus prescribe no
        // size. Their file names carry no group prefix; the prefixes of the other groups keep
        // names used more than once, such as "default", from overwriting each other in the shared
        // folder.
        if (auto failed = render(view, {}, look, folder, s.name + "-macos.png"))
            return failed;
    }
    return std::nullopt;
}

} // namespace lumaro
