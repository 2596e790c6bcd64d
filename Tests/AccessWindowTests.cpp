// The app-access window: one window, rescans, the request and its poll, the file actions and closing.
#include "Support/AccessRig.h"

#include <QApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace lumaro;
using lumaro::test::AccessRig;

namespace {

// Drives the real window against a rig. rig.next is what the next scan returns, so changing it
// plays a grant or a removal outside the window, while rig.scans and rig.batches record what the
// window did.
class AccessWindowTest : public testing::Test {
protected:
    AccessRig rig;

    void SetUp() override { rig.next = AccessRig::threeMissing(); }

    /// Ticks the apps and presses the request button's action.
    static void request(AccessWindow& window, std::initializer_list<SetupApp> apps) {
        // The window must have been shown first, since the model and its callbacks exist only from
        // then on. One edit sets all ticks, and request() is the callback behind the button.
        window.model()->edit([&](SetupSelection& s) {
            for (SetupApp app : apps)
                s.choose(app, true);
        });
        window.model()->request();
    }
};

TEST_F(AccessWindowTest, TheWindowCarriesItsTitleAndSizes) {
    for (const bool german : {false, true}) {
        auto window = rig.window(german);
        window->show(false);
        ASSERT_NE(window->window(), nullptr);
        EXPECT_EQ(window->window()->windowTitle(),
                  QString::fromUtf8(german ? "Lumaro – App-Zugriff" : "Lumaro – App access"));
        EXPECT_EQ(window->window()->minimumSize(), QSize(610, 420));
        // The window opens at the minimum width but taller than the minimum height.
        EXPECT_EQ(window->window()->size(), QSize(610, 592));
        EXPECT_TRUE(window->window()->isVisible());
    }
}

TEST_F(AccessWindowTest, ASecondShowKeepsTheWindowAndLeavesAnUnchangedModelAlone) {
    auto window = rig.window();
    window->show(false);
    QWidget* first = window->window();
    SetupModel* model = window->model();
    // The spy is connected after the first show, so it counts just the changes made by later ones.
    QSignalSpy changes(model, &SetupModel::changed);
    const int scans = rig.scans;
    window->show(false);
    EXPECT_EQ(window->window(), first);
    EXPECT_EQ(window->model(), model);
    // Not an exact number, because activating a window rescans as well.
    EXPECT_GT(rig.scans, scans) << "the second show rescans";
    EXPECT_EQ(changes.count(), 0) << "an unchanged scan must not touch the model";

    // A scan with a different result reaches the same model and is announced once.
    rig.next.allowed = {SetupApp::chrome};
    window->show(false);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(model->selection.snapshot.allowed, std::set<SetupApp>{SetupApp::chrome});
}

TEST_F(AccessWindowTest, VerifyBuildsTheWindowWithoutShowingIt) {
    auto window = rig.window();
    // The argument true builds the window and its model but leaves the window invisible, which is
    // how it can be checked offscreen.
    window->show(true);
    ASSERT_NE(window->model(), nullptr);
    ASSERT_NE(window->window(), nullptr);
    EXPECT_FALSE(window->window()->isVisible());
    EXPECT_EQ(window->model()->selection.page, SetupSelection::Page::chooser);
}

TEST_F(AccessWindowTest, ASubmitOnASystemWithoutPerAppAccessSendsNothingAndStartsNoPoll) {
    rig.next.targeted = false;
    auto window = rig.window();
    window->show(false);
    // Set beforehand as a marker: a request that is carried out clears this flag, so its survival
    // proves that the submit stopped early.
    window->model()->issue = true;
    request(*window, {SetupApp::chrome});
    EXPECT_TRUE(rig.batches.empty());
    EXPECT_TRUE(window->model()->issue) << "the flags stay as they were";
    const int scans = rig.scans;
    // 40 seconds is longer than a whole poll of thirty passes, one a second, so a poll that had
    // started would show in the count.
    rig.loop.runFor(40);
    EXPECT_EQ(rig.scans, scans) << "no poll runs";
}

TEST_F(AccessWindowTest, ARequestRegistersOnlyBundlesTheSystemDoesNotKnowAndIsSentOnce) {
    // The system knows WebKit under another path, so only Chrome needs registering before the
    // request.
    rig.launch.known["org.webkit.Playwright"] = {"/elsewhere/Playwright.app"};
    auto window = rig.window();
    window->show(false);
    request(*window, {SetupApp::chrome, SetupApp::webkit});
    ASSERT_EQ(rig.batches.size(), 1u);
    // Both ids are sent in one batch; being registered already spares an app the registration, not
    // the request.
    EXPECT_EQ(rig.batches[0],
              (std::vector<std::string>{"com.google.chrome.for.testing", "org.webkit.Playwright"}));
    EXPECT_EQ(rig.launch.registrations,
              std::vector<std::filesystem::path>{"/cache/chromium-1200/Google Chrome for Testing.app"});
    EXPECT_FALSE(window->model()->registrationFailed);
    EXPECT_EQ(window->model()->selection.page, SetupSelection::Page::result);

    // The first request moved the ticked apps to the requested ones, so pressing again finds an
    // empty selection and sends nothing.
    window->model()->request();
    EXPECT_EQ(rig.batches.size(), 1u) << "nothing is ticked any more";
}

TEST_F(AccessWindowTest, ARefusedRegistrationIsFlaggedAndTheRequestStillGoesOut) {
    rig.launch.failRegistration = true;
    auto window = rig.window();
    window->show(false);
    // Leftovers of earlier actions. The request has to clear both, so that the result page shows
    // only failures of its own.
    window->model()->issue = true;
    window->model()->copied = SetupApp::chrome;
    request(*window, {SetupApp::simulator, SetupApp::chrome});
    EXPECT_TRUE(window->model()->registrationFailed);
    // Both registrations are attempted: the refusal of the first does not stop the second, and
    // neither stops the batch.
    EXPECT_EQ(rig.launch.registrations.size(), 2u);
    EXPECT_EQ(rig.batches.size(), 1u);
    EXPECT_FALSE(window->model()->issue);
    EXPECT_FALSE(window->model()->copied.has_value());
}

TEST_F(AccessWindowTest, ThePollStopsAtThePassThatFindsEveryRequestAnswered) {
    auto window = rig.window();
    window->show(false);
    request(*window, {SetupApp::chrome});
    const int before = rig.scans;
    // Passes fall at 1 and 2 seconds, so 2.5 seconds hold two of them. The grant then arrives
    // between passes, and the 0.6 seconds below reach 3.1 and take in the third, which finds it.
    rig.loop.runFor(2.5);
    EXPECT_EQ(rig.scans, before + 2) << "one rescan a second";
    rig.next.allowed = {SetupApp::chrome};
    rig.loop.runFor(0.6);
    EXPECT_EQ(rig.scans, before + 3);
    EXPECT_TRUE(window->model()->selection.requested.empty());
    rig.loop.runFor(40);
    EXPECT_EQ(rig.scans, before + 3) << "the poll ended at the answering pass";
}

TEST_F(AccessWindowTest, ThePollGivesUpAfterThirtyPasses) {
    auto window = rig.window();
    window->show(false);
    request(*window, {SetupApp::chrome});
    const int before = rig.scans;
    // Far longer than the limit, so a poll without an end would scan more often. The app is still
    // listed as requested afterwards: giving up does not count as an answer.
    rig.loop.runFor(100);
    EXPECT_EQ(rig.scans, before + AccessWindow::pollPasses);
    EXPECT_EQ(window->model()->selection.requested, std::set<SetupApp>{SetupApp::chrome});
}

TEST_F(AccessWindowTest, ClosingDuringAPollEndsItAndTheNextShowStartsAfresh) {
    auto window = rig.window();
    window->show(false);
    request(*window, {SetupApp::chrome, SetupApp::webkit});
    // One pass has run and the next is due, so the window closes in the middle of the poll.
    rig.loop.runFor(1.5);
    // Closing drops the window and its model, so pointers taken earlier are no longer valid and
    // the test asks for both again.
    window->window()->close();
    EXPECT_EQ(window->window(), nullptr);
    EXPECT_EQ(window->model(), nullptr);
    const int scans = rig.scans;
    rig.loop.runFor(40);
    EXPECT_EQ(rig.scans, scans) << "the poll ended with the window";

    window->show(false);
    ASSERT_NE(window->model(), nullptr);
    // Neither the result page nor the pending requests of the closed window are carried over.
    EXPECT_EQ(window->model()->selection.page, SetupSelection::Page::chooser);
    EXPECT_TRUE(window->model()->selection.requested.empty());
    EXPECT_EQ(rig.scans, scans + 1) << "built from one fresh scan";
}

TEST_F(AccessWindowTest, TheCloseActionOfAWindowNeverShownDropsItToo) {
    auto window = rig.window();
    window->show(true);
    // The callback drops the very model it is called through, so the model is read anew from the
    // window afterwards.
    window->model()->close();
    EXPECT_EQ(window->model(), nullptr);
    EXPECT_EQ(window->window(), nullptr);
}

TEST_F(AccessWindowTest, CopiedFollowsTheLastCopyAndClearsTwoSecondsAfterIt) {
    auto window = rig.window();
    window->show(false);
    // The reference holds for as long as the window is not closed, since closing drops the model.
    SetupModel& model = *window->model();
    // File actions are refused for an app that is not on the files page, so the page has to be set
    // before copying.
    model.edit([](SetupSelection& s) { s.page = SetupSelection::Page::files; });
    model.copyPath(SetupApp::chrome);
    EXPECT_EQ(model.copied, SetupApp::chrome);
    EXPECT_EQ(rig.shell.copied,
              std::vector<std::string>{"/cache/chromium-1200/Google Chrome for Testing.app"});
    rig.loop.runFor(1);
    model.copyPath(SetupApp::simulator);
    EXPECT_EQ(model.copied, SetupApp::simulator);
    // The first copy would reset at 2 seconds and the second, made at 1, resets at 3. The time is
    // now 2.5, past the first reset and before the second; the next step reaches 3.1.
    rig.loop.runFor(1.5);
    EXPECT_EQ(model.copied, SetupApp::simulator) << "the first reset was cancelled by the second copy";
    rig.loop.runFor(0.6);
    EXPECT_FALSE(model.copied.has_value());
    EXPECT_FALSE(model.issue);
}

TEST_F(AccessWindowTest, FileActionsRefuseAFileThatMovedOrAnAppNotListed) {
    struct Case {
        const char* name;
        std::function<void(AccessRig&, SetupModel&)> change;
        SetupApp app;
        bool copy;
    };
    // The changes come after the page has listed its files. The action has to scan again and
    // compare, or it would use a path that no longer matches. The third case leaves the files
    // page, and the last fails in the clipboard itself.
    const std::vector<Case> cases{
        {"newer Chrome appeared",
         [](AccessRig& r, SetupModel&) {
             // The page lists the bundle in chromium-1200 but a new scan finds the one in
             // chromium-1300. Neither is shown, because the user picked a row that is out of date.
             r.next.locations[SetupApp::chrome] = "/cache/chromium-1300/Google Chrome for Testing.app";
         },
         SetupApp::chrome, false},
        {"app vanished",
         [](AccessRig& r, SetupModel&) {
             // Installed app and location go together, as in a real scan after the app was
             // removed.
             r.next.installed.erase(SetupApp::webkit);
             r.next.locations.erase(SetupApp::webkit);
         },
         SetupApp::webkit, true},
        {"not on the files list",
         [](AccessRig&, SetupModel& m) { m.selection.page = SetupSelection::Page::result; },
         SetupApp::simulator, true},
        {"clipboard refuses", [](AccessRig& r, SetupModel&) { r.shell.clipboardTakes = false; },
         SetupApp::chrome, true},
    };
    for (const Case& c : cases) {
        AccessRig local;
        local.next = AccessRig::threeMissing();
        auto window = local.window();
        window->show(false);
        SetupModel& model = *window->model();
        model.edit([](SetupSelection& s) { s.page = SetupSelection::Page::files; });
        // Applied after the switch to the files page, so that the case for an unlisted app can
        // leave that page again.
        c.change(local, model);
        if (c.copy)
            model.copyPath(c.app);
        else
            model.reveal(c.app);
        EXPECT_TRUE(model.issue) << c.name;
        // Both records are checked whichever action ran, so a refused copy cannot end up showing a
        // file instead. The copied mark must stay unset as well, or the button would claim a
        // success.
        EXPECT_TRUE(local.shell.copied.empty()) << c.name;
        EXPECT_TRUE(local.shell.revealed.empty()) << c.name;
        EXPECT_FALSE(model.copied.has_value()) << c.name;
    }
}

TEST_F(AccessWindowTest, RevealShowsTheBundleAndClearsAnEarlierIssue) {
    auto window = rig.window();
    window->show(false);
    SetupModel& model = *window->model();
    model.edit([](SetupSelection& s) { s.page = SetupSelection::Page::files; });
    // Left over from an earlier failure; an action that succeeds has to remove the message.
    model.issue = true;
    model.reveal(SetupApp::webkit);
    EXPECT_EQ(rig.shell.revealed, std::vector<std::filesystem::path>{"/cache/webkit-2100/Playwright.app"});
    EXPECT_FALSE(model.issue);
}

TEST_F(AccessWindowTest, TheSettingsActionFlagsAFailureAndClearsItOnSuccess) {
    auto window = rig.window();
    window->show(false);
    SetupModel& model = *window->model();
    // The fake refuses to open the settings until settingsOpen is set but still records the
    // address, so the first call shows both the attempt and its failure.
    model.settings();
    EXPECT_TRUE(model.issue);
    ASSERT_EQ(rig.shell.settings.size(), 1u);
    EXPECT_EQ(rig.shell.settings[0], WindowAccess::settingsURL);
    rig.shell.settingsOpen = true;
    model.settings();
    EXPECT_FALSE(model.issue);
}

TEST_F(AccessWindowTest, ActivatingTheWindowRescans) {
    auto window = rig.window();
    // The window stays invisible, so no real activation can rescan, and the call below accounts
    // for the new snapshot.
    window->show(true);
    rig.next.allowed = {SetupApp::simulator};
    window->windowDidBecomeKey();
    EXPECT_EQ(window->model()->selection.snapshot.allowed, std::set<SetupApp>{SetupApp::simulator});
}

} // namespace
