// The status menu as assistive technology reads it through Qt's accessibility interfaces, in both languages.
#include "Menu/MenuView.h"
#include "Support/QtApp.h"

#include <QAccessible>
#include <QAccessibleActionInterface>

#include <gtest/gtest.h>

using namespace lumaro;

namespace {

// Gives the tests one menu with both kinds of row: A is selected and can be used, B is
// unavailable. The headline and detail are finished texts, so they read the same whichever
// language is asked for.
MenuContent base(bool german) {
    MenuContent c;
    c.german = german;
    // B's name contains markup characters and the expected names below repeat them unchanged, so a
    // display name has to reach the reader literally, not as rich text.
    c.displays = {{"A", "Built-in", "1512 × 982", true, true},
                  {"B", "<b>DELL</b>", "400 × 500", false, false}};
    c.selected = "A";
    c.headline = "Ready";
    c.detail = "Detail";
    c.scope = WindowAccess::all;
    return c;
}

struct Node {
    QAccessible::Role role;
    QString name;
    bool selected = false;
    bool disabled = false;

    // Compares all four fields. As both flags default to false, an expected node that leaves them
    // out also demands that the control is neither selected nor disabled.
    friend bool operator==(const Node&, const Node&) = default;
    // GoogleTest finds this operator through the argument type and prints readable nodes when a
    // comparison fails.
    friend std::ostream& operator<<(std::ostream& out, const Node& n) {
        return out << "{role " << n.role << ", \"" << n.name.toStdString() << "\""
                   << (n.selected ? ", selected" : "") << (n.disabled ? ", disabled" : "") << "}";
    }
};

/// Every node below `root`, depth first, as a screen reader walks them.
void walk(QAccessibleInterface* root, std::vector<Node>& out) {
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface* child = root->child(i);
        if (!child)
            continue;
        // Checks the way back up: the child's parent must be backed by the same object as `root`.
        // Objects are compared, not interface pointers, and a missing parent counts as null. The
        // check is not fatal, so the walk goes on and the full list is still compared.
        EXPECT_EQ(child->parent() ? child->parent()->object() : nullptr, root->object())
            << child->text(QAccessible::Name).toStdString();
        // The state flags are one-bit integer fields, and brace initialisation rejects narrowing
        // them to bool without the explicit conversion.
        out.push_back({child->role(), child->text(QAccessible::Name), bool(child->state().selected),
                       bool(child->state().disabled)});
        // The child is already in the list, so parents come before their descendants; the expected
        // lists rely on that order.
        walk(child, out);
    }
}

// The view's own node is left out, since the walk adds children only. The result holds copies and
// does not depend on the view afterwards.
std::vector<Node> tree(QWidget& view) {
    std::vector<Node> nodes;
    walk(QAccessible::queryAccessibleInterface(&view), nodes);
    return nodes;
}

// Searches with a stack and includes the view's own node. The child pushed last is looked at
// first, so with duplicate names the later sibling wins, unlike the order of `walk`. Returns null
// if no name matches exactly; the interface found belongs to Qt and is of use only while the view
// lives.
QAccessibleInterface* named(QWidget& view, const QString& name) {
    std::vector<QAccessibleInterface*> pending{QAccessible::queryAccessibleInterface(&view)};
    while (!pending.empty()) {
        QAccessibleInterface* node = pending.back();
        pending.pop_back();
        if (node->text(QAccessible::Name) == name)
            return node;
        for (int i = 0; i < node->childCount(); ++i)
            if (QAccessibleInterface* child = node->child(i))
                pending.push_back(child);
    }
    return nullptr;
}

// `name` becomes the suffix of the generated test's name, so it may hold only letters, digits and
// underscores.
struct Language {
    const char* name;
    bool german;
    std::vector<Node> expected;
};

constexpr auto button = QAccessible::Button;
constexpr auto text = QAccessible::StaticText;

class MenuNodes : public testing::TestWithParam<Language> {};

// Symbols and dividers are drawn decoration: they have no node; a row and the status are one node each.
TEST_P(MenuNodes, EveryControlAndTextOnceWithItsNameRoleAndState) {
    // Comes before the view because Qt needs its application object before a widget can be
    // created.
    lumaro::test::qtApp();
    MenuView view(base(GetParam().german));
    // Comparing whole lists also catches an extra, missing or reordered node, not just a wrong
    // name.
    EXPECT_EQ(tree(view), GetParam().expected);
}

// In a node the third value means selected and the fourth disabled. A row's name joins display
// name and size with a comma, so "Built-in" and "1512 × 982" give "Built-in, 1512 × 982"; the
// status joins headline and detail likewise.
INSTANTIATE_TEST_SUITE_P(Languages, MenuNodes,
                         testing::Values(Language{"English",
                                                  false,
                                                  {{text, "Lumaro"},
                                                   {button, "Set up Lumaro for agents"},
                                                   {button, "Quit"},
                                                   {button, "Window overview"},
                                                   {text, "AI display"},
                                                   {button, "Built-in, 1512 × 982", true},
                                                   {button, "<b>DELL</b>, 400 × 500", false, true},
                                                   {button, "Pause routing"},
                                                   {button, "Set up app access"},
                                                   {text, "Lumaro has access to all apps."},
                                                   {text, "Ready, Detail"},
                                                   {button, "Start window test"}}},
                                         Language{"German",
                                                  true,
                                                  {{text, "Lumaro"},
                                                   {button, "Lumaro für Agenten einrichten"},
                                                   {button, "Beenden"},
                                                   {button, "Fensterübersicht"},
                                                   {text, "KI-Display"},
                                                   {button, "Built-in, 1512 × 982", true},
                                                   {button, "<b>DELL</b>, 400 × 500", false, true},
                                                   {button, "Zuordnung pausieren"},
                                                   {button, "App-Zugriff einrichten"},
                                                   {text, "Lumaro hat Zugriff auf alle Apps."},
                                                   {text, "Ready, Detail"},
                                                   {button, "Fensterprobe starten"}}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MenuAccessibility, TheGearButtonsTooltipIsItsName) {
    lumaro::test::qtApp();
    for (bool german : {false, true}) {
        MenuView view(base(german));
        QAccessibleInterface* gear =
            named(view, german ? "Lumaro für Agenten einrichten" : "Set up Lumaro for agents");
        // Fatal, because the next line dereferences the pointer.
        ASSERT_TRUE(gear);
        EXPECT_EQ(gear->text(QAccessible::Description), gear->text(QAccessible::Name));
    }
}

TEST(MenuAccessibility, RowsArePressedThroughTheirAction) {
    lumaro::test::qtApp();
    std::vector<std::string> chosen;
    MenuContent c = base(false);
    // Makes B usable, so the test has a row that accepts a press beside C, which does not.
    c.displays[1].available = true;
    c.displays.push_back({"C", "Off", "Unavailable", false, false});
    // Records each chosen id by reference; `chosen` is declared before the view and so outlives
    // it.
    c.choose = [&](const std::string& id) { chosen.push_back(id); };
    MenuView view(c);
    const QString press = QAccessibleActionInterface::pressAction();
    QAccessibleInterface* row = named(view, "<b>DELL</b>, 400 × 500");
    ASSERT_TRUE(row && row->actionInterface());
    EXPECT_TRUE(row->actionInterface()->actionNames().contains(press));
    row->actionInterface()->doAction(press);
    QAccessibleInterface* off = named(view, "Off, Unavailable");
    ASSERT_TRUE(off && off->actionInterface());
    EXPECT_FALSE(off->actionInterface()->actionNames().contains(press));
    // Presses although the action is not offered: a client may ask anyway, and the row has to
    // ignore it.
    off->actionInterface()->doAction(press);
    // One entry shows that B's press arrived once and C's not at all. No event loop runs in
    // between, so the callback has to happen within `doAction`.
    EXPECT_EQ(chosen, std::vector<std::string>{"B"});
}

TEST(MenuAccessibility, TheStatusFollowsItsTextsWhileBusy) {
    lumaro::test::qtApp();
    MenuContent c = base(true);
    c.busy = true;
    c.headline = "Start in 3 Sekunden";
    c.detail = "Wechsle jetzt zurück in dein Dokument.";
    MenuView view(c);
    const std::vector<Node> nodes = tree(view);
    // Looks for single nodes instead of comparing the whole tree, so this test depends only on the
    // status, the selected row and the cancel button.
    EXPECT_NE(std::find(nodes.begin(), nodes.end(),
                        Node{text, "Start in 3 Sekunden, Wechsle jetzt zurück in dein Dokument."}),
              nodes.end());
    // Every row is disabled while the test runs; the chosen one keeps its selected state.
    EXPECT_NE(std::find(nodes.begin(), nodes.end(), Node{button, "Built-in, 1512 × 982", true, true}),
              nodes.end());
    // With its flags left at false, this node also requires the cancel button to stay enabled
    // while the rows are not.
    EXPECT_NE(std::find(nodes.begin(), nodes.end(), Node{button, "Abbrechen"}), nodes.end());
}

} // namespace
