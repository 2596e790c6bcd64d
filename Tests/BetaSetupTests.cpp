// The agents and display setup view: rows and buttons by state, the display picker, texts in both languages.
#include "Fakes/FakeMainLoop.h"
#include "Setup/BetaSetup.h"
#include "Widgets/AppIcon.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumaro;
using Agent = Registration::Agent;
using State = Registration::State;

namespace {

// Tests fill in the model's fields before they build a BetaSetup over it, because the view takes
// its first page from what the model holds then. Later changes to the model are checked after
// publish(), which replaces the page. Widgets are therefore looked up through view.page() again
// after a change instead of being kept.
class BetaSetupTest : public testing::Test {
protected:
    // Must stay declared above model, which is constructed from it: members are built in
    // declaration order and destroyed in reverse, so the loop outlives the model.
    test::FakeMainLoop loop;
    /// Every run of the model is recorded and never started.
    SetupModelBeta model{loop, [] { return Registration{}; }};
    // The order matters to the tests. The picker puts its choose entry at index 0, so these land
    // at 1, 2 and 3: index 2 is the display that cannot be chosen, and index 3 must hand "C-ID" to
    // the model.
    std::vector<TargetChoice> displays{{"A-ID", "Built-in Display", "1512 × 982", true, true},
                                       {"invalid-1", "DELL U2720Q", "Unavailable", false, false},
                                       {"C-ID", "LG UltraFine", "2560 × 1440", false, true}};

    // Finds a row by object name, so "codex" looks for "agent-codex". The result is null when no
    // such row exists, and callers use it unchecked.
    QWidget* row(const BetaSetup& view, const char* agent) {
        return view.page()->findChild<QWidget*>(QString("agent-") + agent);
    }
    // Searches the whole subtree of parent. Two ready agents both have a button named "connect",
    // so a test that means one agent must pass that agent's row and not the page. A null result
    // means there is no such button.
    static QPushButton* button(QWidget* parent, const char* name) {
        return parent->findChild<QPushButton*>(name);
    }
};

TEST_F(BetaSetupTest, StatusTextsInBothLanguages) {
    // An empty state stands for an agent that has not been checked yet; it has its own text, apart
    // from the five real states.
    struct Case {
        std::optional<State> state;
        const char* english;
        const char* german;
    };
    const std::vector<Case> cases{
        {State::missing, "CLI not found. Install it and check again.",
         "CLI nicht gefunden. Installiere sie und prüfe erneut."},
        {State::ready, "Ready to connect", "Bereit zur Einrichtung"},
        {State::connected, "Configured", "Eingerichtet"},
        {State::conflict, "Existing “lumaro” entry. Please review it in the CLI.",
         "Anderer Eintrag „lumaro“ vorhanden. Bitte in der CLI prüfen."},
        {State::failed, "Setup failed. Check the app location and CLI.",
         "Einrichtung fehlgeschlagen. Prüfe App-Pfad und CLI."},
        {std::nullopt, "Checking \u2026", "Wird geprüft \u2026"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BetaSetup::status(c.state, false), QString::fromUtf8(c.english));
        EXPECT_EQ(BetaSetup::status(c.state, true), QString::fromUtf8(c.german));
    }
}

TEST_F(BetaSetupTest, EachRowOffersTheActionItsStateAllows) {
    struct Case {
        const char* name;
        std::map<Agent, State> states;
        // Null here and in claudeButton means the row must hold no button at all, not merely none
        // of a known name.
        const char* codexButton;
        const char* claudeButton;
        bool both;
    };
    const std::vector<Case> cases{
        {"nothing checked yet", {}, nullptr, nullptr, false},
        {"codex ready, claude missing",
         {{Agent::codex, State::ready}, {Agent::claude, State::missing}},
         "connect",
         nullptr,
         false},
        {"both ready",
         {{Agent::codex, State::ready}, {Agent::claude, State::ready}},
         "connect",
         "connect",
         true},
        {"connected and conflict",
         {{Agent::codex, State::connected}, {Agent::claude, State::conflict}},
         "disconnect",
         nullptr,
         false},
        {"failed",
         {{Agent::codex, State::failed}, {Agent::claude, State::connected}},
         nullptr,
         "disconnect",
         false},
    };
    // The model lives through the whole loop, so its states are replaced as a whole for each case,
    // and a new view is built from them. No publish() is needed.
    for (const Case& c : cases) {
        model.states = c.states;
        BetaSetup view(model, false);
        for (const auto& [agent, expected] :
             {std::pair{"codex", c.codexButton}, std::pair{"claude", c.claudeButton}}) {
            // Collecting the buttons instead of looking one up by name also catches a surplus one:
            // a row that offered connect and disconnect together would give size 2 and stop at the
            // assertion, before buttons[0] is read.
            const auto buttons = row(view, agent)->findChildren<QPushButton*>();
            if (!expected) {
                EXPECT_TRUE(buttons.isEmpty()) << c.name << " " << agent;
            } else {
                ASSERT_EQ(buttons.size(), 1) << c.name << " " << agent;
                EXPECT_EQ(buttons[0]->objectName(), expected) << c.name << " " << agent;
            }
        }
        // The shared button sits outside the rows: in the "both ready" case each row has exactly
        // one button, named "connect".
        EXPECT_EQ(button(view.page(), "both") != nullptr, c.both) << c.name;
    }
}

TEST_F(BetaSetupTest, RowsShowNamesAndStatesAndTheChecksPending) {
    BetaSetup view(model, true);
    EXPECT_EQ(row(view, "codex")->findChild<QLabel*>("name")->text(), "Codex");
    EXPECT_EQ(row(view, "claude")->findChild<QLabel*>("name")->text(), "Claude Code");
    EXPECT_EQ(row(view, "claude")->findChild<QLabel*>("status")->text(),
              QString::fromUtf8("Wird geprüft \u2026"));
    EXPECT_EQ(view.page()->findChild<QLabel*>("heading")->text(), "Wo soll die KI arbeiten?");
    EXPECT_EQ(view.page()->findChild<QLabel*>("beta")->text(), QString::fromUtf8("Öffentliche Beta · 0.7.0"));
    auto* icon = view.page()->findChild<QLabel*>("appIcon");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->size(), QSize(52, 52));
    // The label is 52 by 52 in logical units, but its pixmap may have more pixels on a dense
    // screen. The reference icon is therefore made at the pixmap's real width, not at 52.
    const QImage shown = icon->pixmap().toImage();
    const QImage own = AppIcon::image(shown.width());
    // Images in different pixel formats compare as unequal even when they look the same, so both
    // sides are converted to one format first.
    EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32), own.convertToFormat(QImage::Format_ARGB32))
        << "Lumaro's own icon";
}

TEST_F(BetaSetupTest, WhileWorkingOnlyTheDisplayAndAppAccessStayEnabled) {
    model.states = {{Agent::codex, State::ready}, {Agent::claude, State::ready}};
    model.working = true;
    BetaSetup view(model, false);
    ASSERT_NE(view.page()->findChild<QProgressBar*>("progress"), nullptr);
    EXPECT_EQ(view.page()->findChild<QProgressBar*>("progress")->accessibleName(),
              QString::fromUtf8("Checking \u2026"))
        << "a reader names the indicator";
    // Walks whatever buttons the page has instead of a fixed list, so a newly added button fails
    // here unless it is disabled during a run or is itself named "access".
    for (QPushButton* b : view.page()->findChildren<QPushButton*>())
        EXPECT_EQ(b->isEnabled(), b->objectName() == "access") << b->objectName().toStdString();
    EXPECT_TRUE(view.page()->findChild<QComboBox*>("display")->isEnabled());

    model.working = false;
    // The view follows the model on publish(); after that the progress bar must be gone from the
    // page, not just hidden.
    model.publish();
    EXPECT_EQ(view.page()->findChild<QProgressBar*>("progress"), nullptr);
    EXPECT_TRUE(button(view.page(), "checkAgain")->isEnabled());
}

TEST_F(BetaSetupTest, ButtonsStartTheirRuns) {
    model.states = {{Agent::codex, State::ready}, {Agent::claude, State::connected}};
    int access = 0;
    model.access = [&] { ++access; };
    BetaSetup view(model, false);
    // Claude is the connected agent here, so its row is the one with a disconnect button; Codex is
    // merely ready and offers connect.
    button(row(view, "claude"), "disconnect")->click();
    // The fake loop records the run and does not start it, so nothing finishes and the model stays
    // in its working state for the checks that follow.
    EXPECT_TRUE(model.working) << "the disconnect started a run";
    EXPECT_FALSE(button(view.page(), "checkAgain")->isEnabled());
    // click() does nothing on a disabled button, so the count of 1 also proves that this button
    // still works during a run.
    button(view.page(), "access")->click();
    EXPECT_EQ(access, 1);
}

TEST_F(BetaSetupTest, ThePickerListsTheDisplaysAndOnlyChoosesRealOnes) {
    model.displays = displays;
    std::vector<std::string> chosen;
    // Records the id and leaves model.selected untouched, which plays a controller that does not
    // accept the choice.
    model.choose = [&](const std::string& id) { chosen.push_back(id); };
    BetaSetup view(model, false);
    auto* picker = view.page()->findChild<QComboBox*>("display");
    ASSERT_EQ(picker->count(), 4);
    EXPECT_EQ(picker->itemText(0), "Choose a display");
    EXPECT_EQ(picker->itemText(1), QString::fromUtf8("Built-in Display · 1512 × 982"));
    EXPECT_EQ(picker->currentIndex(), 0);
    // The cast is unchecked and holds as long as the picker keeps its entries in a
    // QStandardItemModel; the enabled flag is read from those items.
    const auto* entries = static_cast<QStandardItemModel*>(picker->model());
    EXPECT_FALSE(entries->item(2)->isEnabled()) << "an unavailable display cannot be chosen";
    EXPECT_TRUE(entries->item(3)->isEnabled());

    // Setting the index from code does not emit activated(), which Qt reserves for a choice by the
    // user, so the test emits it by hand after moving the index.
    picker->setCurrentIndex(0);
    Q_EMIT picker->activated(0);
    EXPECT_TRUE(chosen.empty()) << "the empty entry chooses nothing";

    picker->setCurrentIndex(3);
    Q_EMIT picker->activated(3);
    EXPECT_EQ(chosen, std::vector<std::string>{"C-ID"});
    // The picker is fetched again because the page may have been replaced. With model.selected
    // still empty, it must fall back to the choose entry at index 0.
    picker = view.page()->findChild<QComboBox*>("display");
    EXPECT_EQ(picker->currentIndex(), 0) << "a choice the controller did not take is not left shown";

    model.selected = "C-ID";
    model.publish();
    picker = view.page()->findChild<QComboBox*>("display");
    EXPECT_EQ(picker->currentIndex(), 3);

    // An id that matches no display gives index -1, which differs from an empty selection: that
    // one shows the choose entry at index 0.
    model.selected = "GONE";
    model.publish();
    EXPECT_EQ(view.page()->findChild<QComboBox*>("display")->currentIndex(), -1)
        << "a selection naming no listed display shows no entry";
}

TEST_F(BetaSetupTest, AnEmptyDisplayListLeavesOnlyTheChooseEntry) {
    BetaSetup view(model, true);
    auto* picker = view.page()->findChild<QComboBox*>("display");
    ASSERT_EQ(picker->count(), 1);
    EXPECT_EQ(picker->itemText(0), QString::fromUtf8("Bildschirm auswählen"));
    EXPECT_EQ(picker->accessibleName(), "KI-Display");
}

TEST_F(BetaSetupTest, TheAgentButtonsAreToldApartByTheirAgent) {
    struct Case {
        const char* name;
        // Both agents get the same state, so their buttons carry the same visible label and the
        // accessible name is what separates them.
        State state;
        bool german;
        const char* codex;
        const char* claude;
    };
    const std::vector<Case> cases{
        {"ready", State::ready, false, "Connect Codex", "Connect Claude Code"},
        {"connected", State::connected, false, "Disconnect Codex", "Disconnect Claude Code"},
        {"ready, German", State::ready, true, "Codex verbinden", "Claude Code verbinden"},
        {"connected, German", State::connected, true, "Codex trennen", "Claude Code trennen"},
    };
    for (const Case& c : cases) {
        model.states = {{Agent::codex, c.state}, {Agent::claude, c.state}};
        BetaSetup view(model, c.german);
        for (const auto& [agent, expected] : {std::pair{"codex", c.codex}, std::pair{"claude", c.claude}}) {
            // No object name is needed, because a ready or a connected row has a single button.
            // The local variable hides the fixture's button() helper inside this loop.
            auto* button = row(view, agent)->findChild<QPushButton*>();
            ASSERT_TRUE(button) << c.name << " " << agent;
            EXPECT_EQ(button->accessibleName(), QString::fromUtf8(expected)) << c.name;
            // The label stays as drawn.
            EXPECT_EQ(button->text(), c.german ? (c.state == State::ready ? "Verbinden" : "Trennen")
                                               : (c.state == State::ready ? "Connect" : "Disconnect"))
                << c.name;
        }
    }
}

TEST_F(BetaSetupTest, ThePickersEntriesReportWhetherTheyCanBeChosenAndAreChosenThroughTheirAction) {
    std::vector<std::string> chosen;
    model.displays = displays;
    model.choose = [&](const std::string& id) { chosen.push_back(id); };
    BetaSetup view(model, false);
    auto* picker = view.page()->findChild<QComboBox*>("display");
    // Asks for the interface of the popup's list, not of the combo box itself; its children have
    // the same indices as the picker's entries, with the choose entry at 0.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(picker->view());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->role(), QAccessible::List);
    ASSERT_EQ(list->childCount(), 4);
    const QString press = QAccessibleActionInterface::pressAction();

    QAccessibleInterface* unavailable = list->child(2);
    EXPECT_EQ(unavailable->role(), QAccessible::ListItem);
    EXPECT_EQ(unavailable->text(QAccessible::Name), QString::fromUtf8("DELL U2720Q · Unavailable"));
    EXPECT_TRUE(unavailable->state().disabled);
    // Being marked disabled is not enough: with no action on offer, assistive software has nothing
    // to trigger on this entry.
    EXPECT_TRUE(unavailable->actionInterface()->actionNames().isEmpty());
    EXPECT_EQ(list->indexOfChild(unavailable), 2);

    QAccessibleInterface* other = list->child(3);
    EXPECT_FALSE(other->state().disabled);
    ASSERT_EQ(other->actionInterface()->actionNames(), QStringList{press});
    other->actionInterface()->doAction(press);
    EXPECT_EQ(chosen, std::vector<std::string>{"C-ID"}) << "pressing an entry chooses it as a click does";
}

TEST_F(BetaSetupTest, TheFocusStaysOnItsControlWhenThePageIsRebuilt) {
    model.displays = displays;
    model.states = {{Agent::codex, State::ready}, {Agent::claude, State::ready}};
    // Plays a controller that accepts at once. The publish() runs inside the picker's own
    // activated() signal, so the page is rebuilt while the old picker is still emitting.
    model.choose = [&](const std::string& id) {
        model.selected = id;
        model.publish();
    };
    BetaSetup view(model, false);
    view.show();
    view.activateWindow();
    // Qt reports a focus widget only while one of the application's windows is active, so without
    // this wait the focus checks would see null.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    auto focused = [] { return QApplication::focusWidget(); };

    button(row(view, "codex"), "connect")->setFocus();
    QTest::keyClick(button(row(view, "codex"), "connect"), Qt::Key_Space);
    ASSERT_TRUE(model.working);
    // Disabled while the run lasts: the focus waits on the next control that can take it.
    ASSERT_TRUE(focused());
    EXPECT_EQ(focused()->objectName(), "access");

    model.working = false;
    // Plays the end of the run. The Codex button changes from "connect" to "disconnect" while
    // Claude's row still has a "connect", so restoring the focus by object name alone would land
    // in the wrong row.
    model.states[Agent::codex] = State::connected;
    model.publish();
    ASSERT_TRUE(focused());
    EXPECT_EQ(focused(), button(row(view, "codex"), "disconnect")) << "its replacement takes the focus back";

    auto* picker = view.page()->findChild<QComboBox*>("display");
    picker->setFocus();
    picker->setCurrentIndex(3);
    Q_EMIT picker->activated(3);
    EXPECT_EQ(model.selected, "C-ID");
    EXPECT_EQ(focused(), view.page()->findChild<QComboBox*>("display"));
    // picker still points to the widget found before the choice; here it serves just as an address
    // to compare with.
    EXPECT_NE(focused(), picker) << "the new page's picker, not the retired one";
}

} // namespace
