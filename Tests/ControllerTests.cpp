// The controller on fake screens: start-up by mode, the AI-display choice, the menu, dispatch and quitting.
#include "Core/Controller.h"
#include "Fakes/FakeAccessTrust.h"
#include "Fakes/FakeDisplaySource.h"
#include "HomeFolder.h"
#include "Menu/MenuView.h"
#include "Qt/Defaults.h"
#include "Qt/QtDisplaySource.h"
#include "Support/ScreenFixture.h"
#include "Support/TestSupport.h"
#include "Support/TwoScreens.h"

#include <QCoreApplication>
#include <QLabel>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>

using namespace lumaro;
using lumaro::test::builtin;
using lumaro::test::builtinId;
using lumaro::test::external;
using lumaro::test::externalId;
using lumaro::test::FakeDisplaySource;
using lumaro::test::ScopedEnv;
using lumaro::test::TempDir;
using nlohmann::json;

namespace {

// Drives a controller through start-up, display choice, menu, requests and quitting, and checks
// both its live state and what it stored on disk. The fixture points home and config at a
// temporary folder and offers two kinds of screens: a fake source whose list a test can change, or
// a source reading a screen file. launch() hands the current source to a new controller and runs
// its start-up, so useScreenFile() and any prepared settings have to come before it. From there
// tests act through select(), the menu's callbacks or call(), and read the results back from the
// controller or through standard().
const std::string session = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
// Too small to take a panel. Its x of 3432 is 1512 + 1920, the widths of the built-in and external
// displays side by side.
ScreenInfo small() {
    return {"Small", {3432, 482, 400, 500}, {3432, 482, 400, 500}, "SMALL-ID", false, false};
}

// Fills the fields directly instead of decoding JSON, so unsuitable content, such as a page that
// is not local, reaches dispatch() itself.
AgentRequest request(AgentRequest::Operation operation, std::optional<std::string> title = {},
                     std::optional<std::string> content = {}) {
    AgentRequest r;
    r.agent = AgentRequest::Agent::codex;
    r.session = *Uuid::parse(session);
    r.operation = operation;
    r.title = std::move(title);
    r.content = std::move(content);
    return r;
}

class ControllerTest : public testing::Test {
protected:
    // Declared first because the environment values below are built from its path during
    // initialisation.
    TempDir home;
    ScopedEnv homeEnv{"HOME", home.path().string()};
    ScopedEnv config{"XDG_CONFIG_HOME", (home / "config").string()};
    ScopedEnv language{"LANGUAGE", "en_GB"};
    FakeDisplaySource displays{{builtin(), external()}};
    // Declared before the source that reads its file, so it is destroyed after that source.
    std::optional<lumaro::test::ScreenFixture> fixture;
    std::unique_ptr<QtDisplaySource> fileSource;
    // Does not own what it points to: the fake source by default, the file source after
    // useScreenFile().
    DisplaySource* source = &displays;

    /// Screens from a screen file (desktop coordinates) instead of the fake source.
    void useScreenFile(const std::string& text) {
        // The file has to exist before a source is built on it. A controller launched earlier
        // keeps the source it was given, so this belongs before launch().
        fixture.emplace(text);
        fileSource = std::make_unique<QtDisplaySource>(fixture->file());
        source = fileSource.get();
    }

    // The folder is made first because the lock file lies in it. The error code is dropped, and
    // launch() passes on whatever comes back, an empty optional included.
    std::optional<InstanceLock> lock(const std::string& name = "app.lock") {
        HomeFolder::makeFolders(HomeFolder::support());
        int error = 0;
        return InstanceLock::take(HomeFolder::support() + "/" + name, error);
    }

    // Puts a program name in front, as on a command line, and takes check.lock for the bridge
    // check and app.lock for the other modes. Start-up has already run when this returns, so tests
    // can look at its effects at once.
    std::unique_ptr<Controller> launch(std::vector<std::string> switches = {}) {
        switches.insert(switches.begin(), "Lumaro");
        const bool check = std::ranges::find(switches, "--check-bridge") != switches.end();
        auto controller = std::make_unique<Controller>(switches, *source,
                                                       lock(check ? "check.lock" : "app.lock"), trust, trust);
        controller->applicationDidFinishLaunching();
        return controller;
    }

    // Opens the settings of a normal run anew on each call, so tests can prepare values before a
    // launch and read afterwards what was stored.
    Defaults standard() { return Defaults("app.lumaro.Lumaro"); }

    test::FakeAccessTrust trust;

    // Runs the coroutine to its end without going through the socket, so it also works where no
    // server is running.
    static json call(Controller& controller, const AgentRequest& r) {
        return QCoro::waitFor(controller.dispatch(r, getpid()));
    }
};

// The first two screens share a uuid, and the last is too small; only the built-in one can be
// chosen.
TEST_F(ControllerTest, MenuRowsFromAScreenFileMarkDuplicatesAndSmallDisplaysUnavailable) {
    useScreenFile(R"({"screens":[
        {"name":"DELL U2720Q","x":0,"y":0,"width":1920,"height":1080,"uuid":"6F9619FF-8B86-D011-B42D-00C04FC964FF"},
        {"name":"DELL U2720Q","x":1920,"y":0,"width":1920,"height":1080,"uuid":"6F9619FF-8B86-D011-B42D-00C04FC964FF"},
        {"name":"Built-in Retina Display","x":3840,"y":0,"width":1512,"height":982,
         "visible":{"x":3840,"y":33,"width":1512,"height":949},"uuid":"37D8832A-2D66-02CA-B9F7-8F30A301B230",
         "builtin":true},
        {"name":"Small","x":5352,"y":0,"width":400,"height":500,"uuid":"A0000000-0000-0000-0000-000000000000"}]})");
    // With --missing the bridge check chooses no display, which is why the headline below still
    // asks for one.
    auto controller = launch({"--check-bridge", "--missing"});
    const MenuContent menu = controller->menu();
    ASSERT_EQ(menu.displays.size(), 4u);
    // The id of a row that cannot be chosen is made from its position, 0 here and 3 for the small
    // screen, so two screens with one uuid still get different row ids.
    EXPECT_EQ(menu.displays[0], (TargetChoice{"invalid-0", "DELL U2720Q", "Unavailable", false, false}));
    EXPECT_EQ(menu.displays[1], (TargetChoice{"invalid-1", "DELL U2720Q", "Unavailable", false, false}));
    // A built-in display with Retina in its name is labelled MacBook. The size is the full 1512 by
    // 982, not the visible height of 949.
    EXPECT_EQ(menu.displays[2], (TargetChoice{builtinId, "MacBook", "1512 × 982", true, true}));
    EXPECT_EQ(menu.displays[3], (TargetChoice{"invalid-3", "Small", "Unavailable", false, false}));
    for (const std::string& id : {externalId, std::string("A0000000-0000-0000-0000-000000000000")}) {
        // Goes past the menu and names the uuid directly, so the refusal has to come from select()
        // and not just from the row being unavailable.
        controller->select(id);
        EXPECT_EQ(controller->selectedDisplay(), std::nullopt) << id << " cannot be chosen";
    }
    EXPECT_EQ(menu.headline, "Choose a display");

    // Set before the second launch, whose menu must then come out in German.
    ScopedEnv german("LANGUAGE", "de");
    auto inGerman = launch({"--verify-menu"});
    EXPECT_EQ(inGerman->menu().displays[0].detail, "Nicht verfügbar");
}

TEST_F(ControllerTest, TheMenuShowsTheScopeOfTheInjectedTrust) {
    useScreenFile(lumaro::test::ScreenFixture::standard);
    auto controller = launch();
    EXPECT_EQ(controller->menu().scope, WindowAccess::all);
    // Changed after the launch and after the menu was first read, so a scope remembered from
    // either would fail below.
    trust.process = false;
    EXPECT_EQ(controller->menu().scope, WindowAccess::none) << "asked afresh, of the trust handed in";
}

TEST_F(ControllerTest, WatchDestinationFromAScreenFileIsInDesktopCoordinates) {
    useScreenFile(lumaro::test::ScreenFixture::standard);
    // Asks the source for the second screen's id instead of assuming one.
    const std::string hdmi = Display::connected(*source).at(1).model.id;
    auto controller = launch();
    EXPECT_EQ(controller->watchDestination(), std::nullopt) << "nothing chosen";
    controller->select(hdmi);
    // The second rectangle is the visible area with 12 taken off each side: 1512 + 12 = 1524
    // across, 0 + 12 = 12 down, and 1920 - 24 by 1080 - 24 gives 1896 by 1056.
    EXPECT_EQ(controller->watchDestination(),
              (WatchDestination{hdmi, {1512, 0, 1920, 1080}, {1524, 12, 1896, 1056}}));
    controller->select(builtinId);
    // Here the visible area starts 33 below the top and is 982 - 33 = 949 high. With 12 off each
    // side that gives a y of 45 and a height of 925.
    EXPECT_EQ(controller->watchDestination(),
              (WatchDestination{builtinId, {0, 0, 1512, 982}, {12, 45, 1488, 925}}));
    const MenuContent menu = controller->menu();
    EXPECT_EQ(menu.headline, "Ready");
    EXPECT_EQ(menu.displays[0].label, "eDP-1") << "a built-in name without Retina stays";
    EXPECT_EQ(controller->statusItem()->title(), "");
}

// One display id to try and whether select() must accept it. The name becomes part of the test's
// name, so it may hold only letters, digits and underscores.
struct Choice {
    const char* name;
    std::string id;
    bool taken;
};

class ControllerSelect : public ControllerTest, public testing::WithParamInterface<Choice> {};

// A refused id must leave nothing behind, neither as the current choice nor in the settings. The
// home is new, so an empty setting means that nothing was written.
TEST_P(ControllerSelect, OnlyAnUnambiguousDisplayThatTakesAPanelIsChosenAndStored) {
    ScreenInfo twinA = small(), twinB = small();
    twinA.uuid = twinB.uuid = "TWIN";
    // Both twins are enlarged from 400 by 500 to 1000 by 1000, so the shared uuid is the only
    // reason left to refuse them.
    twinA.visible = twinA.frame = {3432, 0, 1000, 1000};
    twinB.visible = twinB.frame = {4432, 0, 1000, 1000};
    displays.change({builtin(), external(), small(), twinA, twinB});
    auto controller = launch();
    controller->select(GetParam().id);
    const auto expected = GetParam().taken ? std::optional(GetParam().id) : std::nullopt;
    EXPECT_EQ(controller->selectedDisplay(), expected);
    EXPECT_EQ(standard().string("selectedDisplayUUID"), expected);
}

// TooSmall and DuplicateUuid name displays that are connected but cannot be used, Unknown names
// none, and InvalidRowId has the form the menu gives to rows that cannot be chosen.
INSTANTIATE_TEST_SUITE_P(Rows, ControllerSelect,
                         testing::Values(Choice{"External", externalId, true},
                                         Choice{"Builtin", builtinId, true}, Choice{"Unknown", "NOPE", false},
                                         Choice{"TooSmall", "SMALL-ID", false},
                                         Choice{"DuplicateUuid", "TWIN", false},
                                         Choice{"InvalidRowId", "invalid-0", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControllerTest, ChoosingAgainStoresButKeepsPreviewsSwitchingClosesThem) {
    auto controller = launch();
    controller->select(builtinId);
    EXPECT_TRUE(call(*controller, request(AgentRequest::Operation::text, "Notes", "Hello"))["ok"]);
    ASSERT_EQ(controller->previews().count(), 1u);
    EXPECT_EQ(controller->menu().headline, "AI preview active");

    // Deleted so that the value read back below can only come from the second select().
    ASSERT_TRUE(standard().remove("selectedDisplayUUID"));
    controller->select(builtinId);
    EXPECT_EQ(standard().string("selectedDisplayUUID"), builtinId) << "stored again";
    EXPECT_EQ(controller->previews().count(), 1u) << "the same display keeps its previews";

    // Previews belong to the display they were opened on, so a real switch closes them.
    controller->select(externalId);
    EXPECT_EQ(controller->previews().count(), 0u);
    EXPECT_EQ(controller->menu().headline, "Ready");
}

TEST_F(ControllerTest, DisplaysCheckDoesNotStoreTheChoice) {
    auto controller = launch({"--verify-displays"});
    controller->select(externalId);
    EXPECT_EQ(controller->selectedDisplay(), externalId);
    // Looks in the probe's settings as well as the normal ones, so a choice written to either
    // place is noticed.
    EXPECT_FALSE(Defaults("app.lumaro.Lumaro.probe").contains("selectedDisplayUUID"));
    EXPECT_FALSE(standard().contains("selectedDisplayUUID"));
}

TEST_F(ControllerTest, UnpluggedDisplayClosesPreviewsAndShowsUnavailableUntilItReturns) {
    auto controller = launch();
    controller->select(externalId);
    EXPECT_TRUE(call(*controller, request(AgentRequest::Operation::text, "Notes", "Hello"))["ok"]);
    // No request is made after the change, so the previews must be closed by the change itself.
    displays.change({builtin()});
    EXPECT_EQ(controller->previews().count(), 0u);
    const MenuContent menu = controller->menu();
    EXPECT_EQ(menu.headline, "Display unavailable or ambiguous");
    EXPECT_EQ(menu.detail, "Reconnect it or select another display.");
    EXPECT_EQ(controller->selectedDisplay(), externalId) << "the choice is kept";
    // Nothing is selected again: the id that was kept matches a connected display once more.
    displays.change({builtin(), external()});
    EXPECT_EQ(controller->menu().headline, "Ready");
}

TEST_F(ControllerTest, WithoutSocketServerTheMenuSaysMcpUnavailable) {
    HomeFolder::makeFolders(HomeFolder::support());
    // Opens the folder to reading by group and others, and the controller then runs no server.
    // launch() calls makeFolders() again, so this relies on that call leaving an existing folder's
    // mode alone.
    ASSERT_EQ(chmod(HomeFolder::support().c_str(), 0755), 0);
    auto controller = launch();
    EXPECT_FALSE(controller->hasBridge());
    // With a display chosen the headline would otherwise be "Ready", so this shows that the
    // missing server takes precedence.
    controller->select(builtinId);
    MenuContent menu = controller->menu();
    EXPECT_EQ(menu.headline, "MCP unavailable");
    EXPECT_EQ(menu.detail, "Check the local connection.");

    // Self-checks run no server at all, so they do not report it missing.
    auto check = launch({"--verify-menu"});
    EXPECT_FALSE(check->hasBridge());
    EXPECT_EQ(check->menu().headline, "Choose a display");
}

TEST_F(ControllerTest, BridgeCheckChoosesTheBuiltInDisplayWithoutStoringIt) {
    // A stored choice that differs from the built-in display shows both that the check ignores it
    // and that it does not overwrite it.
    ASSERT_TRUE(standard().set("selectedDisplayUUID", externalId));
    {
        auto controller = launch({"--check-bridge"});
        EXPECT_TRUE(controller->hasBridge());
        EXPECT_TRUE(std::filesystem::exists(HomeFolder::support() + "/check.sock"));
        EXPECT_EQ(controller->selectedDisplay(), builtinId);
        EXPECT_FALSE(standard().contains("launchedBefore")) << "no first-run handling in the check";
    }
    // Read after the controller is gone, so a write during its destruction would show as well. The
    // block also ends the first check before the next one uses the same lock and socket names.
    EXPECT_EQ(standard().string("selectedDisplayUUID"), externalId);
    auto missing = launch({"--check-bridge", "--missing"});
    EXPECT_EQ(missing->selectedDisplay(), std::nullopt);
}

TEST_F(ControllerTest, NormalStartRestoresTheChoiceAndMarksTheFirstLaunchOnDisk) {
    // Stored before the launch, since the choice is restored during start-up.
    ASSERT_TRUE(standard().set("selectedDisplayUUID", externalId));
    auto controller = launch({"--agent-launch"});
    EXPECT_EQ(controller->selectedDisplay(), externalId);
    EXPECT_TRUE(standard().flag("launchedBefore")) << "written at once, also for an agent's start";
    EXPECT_TRUE(std::filesystem::exists(HomeFolder::support() + "/app.sock"));
    ASSERT_TRUE(controller->statusItem());
    EXPECT_TRUE(controller->statusItem()->hasButton());
    EXPECT_EQ(controller->statusItem()->title(), "");
}

TEST_F(ControllerTest, StatusRepliesCarryWatchEnabledAndTheCheckMode) {
    auto controller = launch({"--check-bridge"});
    json reply = call(*controller, request(AgentRequest::Operation::status));
    EXPECT_EQ(reply["ok"], true);
    EXPECT_EQ(reply["mode"], "offscreen");
    EXPECT_EQ(reply["display"], "MacBook");
    EXPECT_EQ(reply["watchEnabled"], true);
    // Unlike the choice of display, the pause is written to the normal settings even in the bridge
    // check.
    controller->menu().changeAutomatic(false);
    EXPECT_TRUE(standard().flag("pauseRouting"));
    EXPECT_EQ(call(*controller, request(AgentRequest::Operation::status))["watchEnabled"], false);

    // Markup in the title does not keep the preview from being made.
    reply = call(*controller, request(AgentRequest::Operation::text, "<b>x</b>", "Hello"));
    EXPECT_EQ(reply["ownWindow"], true);
    EXPECT_EQ(reply["mode"], "offscreen");
    EXPECT_FALSE(reply.contains("watchEnabled")) << "only status replies carry it";
}

TEST_F(ControllerTest, InTheBridgeCheckNativeOperationsAreOnlyValidated) {
    using Op = AgentRequest::Operation;
    struct Row {
        const char* name;
        Op operation;
        std::optional<std::string> content;
        std::vector<std::string> switches;
        bool validated;
    };
    const std::string page = "http://localhost:3000/";
    // Two rows pass --missing: Chrome is refused without an AI display, while stopPlaywright is
    // still validated because stopping needs no display. A page that is not local and a table
    // without rows are refused with a display chosen.
    const Row rows[] = {
        {"safari on a local page", Op::safari, page, {}, true},
        {"chrome on a local page", Op::chrome, page, {}, true},
        {"numbers with a table", Op::numbers, R"({"rows":[["a",1]]})", {}, true},
        {"playwright without a page", Op::playwright, std::nullopt, {}, true},
        {"the device hub", Op::deviceHub, std::nullopt, {}, true},
        {"stopPlaywright", Op::stopPlaywright, std::nullopt, {}, true},
        {"stopPlaywright skips the gate", Op::stopPlaywright, std::nullopt, {"--missing"}, true},
        {"no AI display", Op::chrome, page, {"--missing"}, false},
        {"a page that is not local", Op::safari, "https://example.com/", {}, false},
        {"a table that is not one", Op::numbers, "[1,2]", {}, false},
    };
    for (const Row& row : rows) {
        std::vector<std::string> switches = {"--check-bridge"};
        switches.insert(switches.end(), row.switches.begin(), row.switches.end());
        auto controller = launch(switches);
        const json reply = call(*controller, request(row.operation, std::nullopt, row.content));
        // The whole reply is compared, so an extra key fails too. A refused request has an empty
        // result and a reason, the same text for all three causes; a validated one has no reason
        // key.
        json expected = {{"ok", row.validated},
                         {"native", AgentRequest::rawValue(row.operation)},
                         {"mode", "offscreen"},
                         {"result", row.validated ? "validated-only" : ""}};
        if (!row.validated)
            expected["reason"] = "No unambiguous AI display or native request in progress. Wait.";
        EXPECT_EQ(reply, expected) << row.name;
    }
}

TEST_F(ControllerTest, StatusRepliesCarryTheNativeKeys) {
    auto controller = launch({"--check-bridge"});
    const json reply = call(*controller, request(AgentRequest::Operation::status));
    // Check mode takes the scope as none whatever the trust says.
    EXPECT_EQ(reply["accessibility"], false);
    EXPECT_EQ(reply["watchActive"], false);
    EXPECT_EQ(reply["windowAccess"], "none");
    EXPECT_EQ(reply["appAccess"],
              (json{{"deviceHub", false}, {"simulator", false}, {"chromeForTesting", false}}));
    EXPECT_EQ(reply["routed"], 0);
    EXPECT_EQ(reply["nativeBusy"], false);
    EXPECT_EQ(reply["nativeReady"], true);
    EXPECT_EQ(reply["watchKinds"], (json{"testBrowser", "deviceHub", "simulator", "android"}));
    // These are the numbers of the built-in display's visible area with 12 off each side: position
    // 12,45 and size 1488 by 925.
    EXPECT_EQ(reply["chromiumArgs"], (json{"--window-position=12,45", "--window-size=1488,925"}));
    EXPECT_EQ(reply["deviceHubReady"], false);
    EXPECT_EQ(reply["browserMode"], "staged");
    EXPECT_EQ(reply["browserReady"], true) << "in check mode without Chrome for Testing";
    EXPECT_EQ(reply["ownPlaywright"], false);
    EXPECT_EQ(reply["watchEnabled"], true);

    // The same mode without a display: native windows have nowhere to go, so the readiness keys
    // turn false and the browser arguments are left out.
    auto missing = launch({"--check-bridge", "--missing"});
    const json none = call(*missing, request(AgentRequest::Operation::status));
    EXPECT_EQ(none["nativeReady"], false);
    EXPECT_FALSE(none.contains("chromiumArgs")) << "only while native windows can be placed";
    EXPECT_EQ(none["browserReady"], false);
}

TEST_F(ControllerTest, WatchDestinationEndsWithTheChosenDisplay) {
    auto controller = launch();
    controller->select(externalId);
    EXPECT_EQ(controller->watchDestination(),
              (WatchDestination{externalId, {1512, 0, 1920, 1080}, {1524, 12, 1896, 1056}}));
    // Announces that the external display is gone. The choice itself is kept, so the destination
    // has to depend on the display being connected too.
    displays.change({builtin()});
    EXPECT_EQ(controller->watchDestination(), std::nullopt);
}

// One callback both opens and closes the popover, and a choice made while it is open has to reach
// the labels already on screen.
TEST_F(ControllerTest, StatusButtonTogglesThePopoverWithAFreshMenu) {
    ScopedEnv german("LANGUAGE", "de_DE");
    auto controller = launch();
    EXPECT_TRUE(controller->interfaceGerman());
    controller->showMenu();
    ASSERT_TRUE(controller->popover().shown());
    auto* view = dynamic_cast<MenuView*>(controller->popover().content());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->findChild<QLabel*>("headline")->text(), "Bildschirm auswählen");
    controller->select(builtinId);
    // Fetched again because the refresh may have put a new view in the popover; the earlier
    // pointer must not be used after select().
    view = dynamic_cast<MenuView*>(controller->popover().content());
    EXPECT_EQ(view->findChild<QLabel*>("headline")->text(), "Bereit") << "refreshed while shown";
    controller->showMenu();
    EXPECT_FALSE(controller->popover().shown());
}

TEST_F(ControllerTest, StartUpRemovesTheProfileFoldersAnEarlierRunLeftBehind) {
    std::filesystem::create_directories(home / "tmp");
    // Set before the launch, because leftover folders are looked for in the temporary folder
    // during start-up.
    ScopedEnv tmp("TMPDIR", (home / "tmp").string());
    // Makes a profile folder with a random id in its name and, for an old one, sets its times
    // back. One folder an hour old and one just made hold the age limit between them.
    const auto make = [&](bool old) {
        const auto folder = home / ("tmp/Lumaro-" + Uuid::random().text());
        std::filesystem::create_directories(folder / "Default");
        ::chmod(folder.c_str(), 0700);
        if (old) {
            // Sets access and modification time back by 3600 seconds. This has to follow the
            // making of Default inside, since adding an entry would renew the folder's
            // modification time.
            const timespec hourAgo[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
            ::utimensat(AT_FDCWD, folder.c_str(), hourAgo, 0);
        }
        return folder;
    };
    const auto left = make(true);
    const auto beingMade = make(false);
    auto controller = launch();
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_TRUE(std::filesystem::exists(beingMade))
        << "a folder made a moment ago may not have its browser yet";
}

// Quitting has to take effect within the call: the socket file and the bridge are gone as soon as
// it returns.
TEST_F(ControllerTest, QuittingRemovesOurSocketOnce) {
    auto controller = launch();
    const std::string socket = HomeFolder::support() + "/app.sock";
    ASSERT_TRUE(std::filesystem::exists(socket));
    controller->applicationWillTerminate();
    EXPECT_FALSE(std::filesystem::exists(socket));
    EXPECT_FALSE(controller->hasBridge());
    // Nothing is left to remove the second time; the test only needs this call to return normally.
    controller->applicationWillTerminate();
}

} // namespace

namespace {

TEST_F(ControllerTest, TheMenuOpensTheOverviewAndItsChoiceSelects) {
    auto controller = launch();
    controller->select(externalId);
    controller->menu().overview();
    // The workspace stays the same while its window comes and goes, so the reference can be kept,
    // but window() has to be asked anew after each close.
    Workspace& overview = controller->workspace();
    ASSERT_NE(overview.window(), nullptr);
    EXPECT_TRUE(overview.window()->isVisible());
    EXPECT_EQ(overview.model.screens().size(), 2u);
    EXPECT_EQ(overview.model.selected(), externalId);

    // The choice goes from the overview's model to the controller and back into the model, so both
    // must name the built-in display.
    overview.model.choose(builtinId);
    EXPECT_EQ(controller->selectedDisplay(), builtinId);
    EXPECT_EQ(overview.model.selected(), builtinId) << "the overview follows the controller's state";
    overview.window()->close();
    // Closing drops the window at once instead of hiding it, so the reopening below has to produce
    // one again.
    EXPECT_EQ(overview.window(), nullptr);
    EXPECT_TRUE(controller->applicationShouldHandleReopen());
    ASSERT_NE(overview.window(), nullptr) << "opening the app again shows the overview";
    EXPECT_TRUE(overview.window()->isVisible());
    overview.window()->close();
}

// The same menu callback as in a normal run builds the window here, but in this mode it must stay
// hidden.
TEST_F(ControllerTest, TheOverviewCheckBuildsTheOverviewWithoutShowingIt) {
    auto controller = launch({"--verify-overview"});
    controller->menu().overview();
    ASSERT_NE(controller->workspace().window(), nullptr);
    EXPECT_FALSE(controller->workspace().window()->isVisible());
}

} // namespace
