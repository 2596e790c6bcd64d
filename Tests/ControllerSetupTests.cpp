// The controller opens the setup and app-access windows: first launch, menu buttons, reopen, display choice.
#include "Core/Controller.h"
#include "Fakes/FakeAccessTrust.h"
#include "Fakes/FakeDisplaySource.h"
#include "HomeFolder.h"
#include "Qt/Defaults.h"
#include "Setup/BetaSetup.h"
#include "Support/EventLoop.h"
#include "Support/TestSupport.h"
#include "Support/TwoScreens.h"

#include <QComboBox>

#include <gtest/gtest.h>

using namespace lumaro;
using lumaro::test::builtin;
using lumaro::test::builtinId;
using lumaro::test::external;
using lumaro::test::externalId;
using lumaro::test::ScopedEnv;
using lumaro::test::TempDir;

namespace {

// Launches a controller in a temporary home and checks which of its windows open, when, and with
// what in them. What one launch stores there is found by the next, which is how first and later
// launches are told apart. Tests that need a quiet start set launchedBefore before launching; the
// others let the setup window open by itself. Every window is reached through the controller,
// which owns the models behind the buttons and the picker.
class ControllerSetupTest : public testing::Test {
protected:
    // Declared before the variables that take its path, so it exists when they are set and
    // outlives them.
    TempDir home;
    ScopedEnv homeEnv{"HOME", home.path().string()};
    ScopedEnv config{"XDG_CONFIG_HOME", (home / "config").string()};
    ScopedEnv language{"LANGUAGE", "en_GB"};
    test::FakeDisplaySource displays{{builtin(), external()}};
    test::FakeAccessTrust trust;

    std::unique_ptr<Controller> launch(std::vector<std::string> switches = {}) {
        // The controller gets a full argument list, with the program's name in front as in argv.
        switches.insert(switches.begin(), "Lumaro");
        // The lock file lies in this folder, so the folder has to exist before the lock is taken.
        HomeFolder::makeFolders(HomeFolder::support());
        int error = 0;
        // The same fake fills both trust parameters, so a test changes one object to affect
        // either.
        auto controller = std::make_unique<Controller>(
            switches, displays, InstanceLock::take(HomeFolder::support() + "/app.lock", error), trust, trust);
        // Start-up work runs here and not in the constructor, so a test receives a controller that
        // has already decided whether to open a window.
        controller->applicationDidFinishLaunching();
        return controller;
    }

    // A window that was never created counts as not shown.
    static bool shown(QWidget* window) { return window && window->isVisible(); }
};

TEST_F(ControllerSetupTest, TheFirstNormalLaunchOpensTheSetupWindowAndChecksTheAgents) {
    auto controller = launch();
    QWidget* window = controller->setupWindowWidget();
    ASSERT_TRUE(shown(window));
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Lumaro – Agents"));
    EXPECT_EQ(window->minimumSize(), QSize(550, 500));
    // The agents are checked in the background, so their states arrive only while the loop runs.
    EXPECT_EQ(window->size(), QSize(590, 590));
    // The temporary home has neither CLI.
    EXPECT_TRUE(test::waitFor([&] { return controller->setupModel().states.size() == 2; }, 10));
    EXPECT_EQ(controller->setupModel().states.at(Registration::Agent::codex), Registration::State::missing);
    // The first controller has to go before the second is launched, as both take the same
    // app.lock.
    controller.reset();

    auto second = launch();
    EXPECT_EQ(second->setupWindowWidget(), nullptr) << "only the first launch opens it";
}

TEST_F(ControllerSetupTest, AnAgentsFirstLaunchKeepsTheWindowClosedForGood) {
    // No window is wanted when an agent does the launching, yet this launch still uses up the
    // first one, so the user's own launch afterwards stays quiet.
    launch({"--agent-launch"}).reset();
    auto controller = launch();
    EXPECT_EQ(controller->setupWindowWidget(), nullptr);
}

TEST_F(ControllerSetupTest, TheMenuAndTheSetupWindowOpenTheirWindows) {
    // Keeps the launch from opening the setup window, so that the menu call is what opens it.
    Defaults("app.lumaro.Lumaro").set("launchedBefore", true);
    auto controller = launch();
    controller->menu().setup();
    QWidget* setup = controller->setupWindowWidget();
    ASSERT_TRUE(shown(setup));
    setup->close();
    controller->menu().setup();
    // Closing only hides the window; the same widget comes back, with its state.
    EXPECT_EQ(controller->setupWindowWidget(), setup) << "created once and kept";
    EXPECT_TRUE(shown(setup));

    controller->menu().grant();
    ASSERT_NE(controller->accessWindowController(), nullptr);
    QWidget* access = controller->accessWindowController()->window();
    EXPECT_TRUE(shown(access));
    // Closed before each further route is tried, or the next check would pass on a window that was
    // still open.
    access->close();
    controller->setupModel().access();
    EXPECT_TRUE(shown(controller->accessWindowController()->window()));
    controller->accessWindowController()->window()->close();
    controller->workspace().model.permission();
    EXPECT_TRUE(shown(controller->accessWindowController()->window())) << "the overview's button";
}

TEST_F(ControllerSetupTest, TheAccessWindowAsksTheTrustHandedIn) {
    // Set before the launch, so that the model's first snapshot already sees this version.
    trust.systemVersion = {27, 3, 0};
    Defaults("app.lumaro.Lumaro").set("launchedBefore", true);
    auto controller = launch();
    controller->showAccess();
    SetupModel* model = controller->accessWindowController()->model();
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->selection.snapshot.targeted);
}

TEST_F(ControllerSetupTest, TheSetupPickerChoosesThroughTheControllerAndFollowsItsChoice) {
    // As a first launch this opens the setup window, which the search for the picker below depends
    // on.
    auto controller = launch();
    SetupModelBeta& model = controller->setupModel();
    ASSERT_EQ(model.displays.size(), 2u);
    EXPECT_EQ(model.displays[0].id, builtinId);
    EXPECT_EQ(model.selected, std::nullopt);
    // The choice goes from the model to the controller and back into the model, so both must agree
    // afterwards.
    model.choose(externalId);
    EXPECT_EQ(controller->selectedDisplay(), externalId);
    EXPECT_EQ(model.selected, externalId) << "the controller writes the choice back";

    auto* picker = controller->setupWindowWidget()->findChild<QComboBox*>("display");
    ASSERT_NE(picker, nullptr);
    // The entry joins the display's name and its size, and the picker has moved to it without
    // being touched.
    EXPECT_EQ(picker->currentText().toStdString(), "DELL U2720Q · 1920 × 1080");
}

} // namespace
