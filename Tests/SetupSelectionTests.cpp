// The access window's selection: ticking, trimming on rescans, submitting and the pages.
#include "SetupSelection.h"

#include <gtest/gtest.h>

using namespace lumaro;
using Page = SetupSelection::Page;
using Ids = std::vector<std::string>;

namespace {

/// A snapshot where `installed` are present and `allowed` of them have access.
AccessSnapshot snap(std::set<SetupApp> installed, std::set<SetupApp> allowed, bool targeted = true) {
    AccessSnapshot s;
    // Gives each installed app an invented path. The loop has to come before `installed` is moved
    // from below, or the locations could be built from an emptied set.
    for (SetupApp app : installed)
        s.locations.emplace(app, "/Apps/" + std::string(app.name()) + ".app");
    s.installed = std::move(installed);
    s.allowed = std::move(allowed);
    s.targeted = targeted;
    return s;
}

const std::set<SetupApp> all = {SetupApp::deviceHub, SetupApp::simulator, SetupApp::chrome, SetupApp::webkit};

// Both sets start empty, so whatever a test later finds in them was put there by its own calls to
// choose, submit or refresh.
SetupSelection fresh(const AccessSnapshot& s) {
    return SetupSelection{s, {}, {}, Page::chooser};
}

/// Submits and returns what was sent, or nothing when send was not called.
std::optional<Ids> submit(SetupSelection& selection, const AccessSnapshot& current) {
    // Stays empty unless the callback runs, which lets a test tell "send was not called" from
    // "send was called with an empty list".
    std::optional<Ids> sent;
    int calls = 0;
    selection.submit(current, [&](const Ids& ids) {
        ++calls;
        sent = ids;
        // The state is final before send runs.
        EXPECT_EQ(selection.page, Page::result);
        EXPECT_TRUE(selection.selected.empty());
    });
    // No call at all is legal here and shows up as the empty optional. Two calls would ask the
    // user twice for one click.
    EXPECT_LE(calls, 1);
    return sent;
}

} // namespace

TEST(SetupSelection, ChooseOnlyWhereAskingMakesSense) {
    struct Row {
        const char* name;
        AccessSnapshot snapshot;
        SetupApp app;
        bool accepted;
    };
    const Row rows[] = {
        {"missing on a targeted snapshot", snap(all, {SetupApp::chrome}), SetupApp::webkit, true},
        {"allowed", snap(all, {SetupApp::chrome}), SetupApp::chrome, false},
        {"not installed", snap({SetupApp::chrome}, {}), SetupApp::webkit, false},
        {"not targeted", snap(all, {}, false), SetupApp::webkit, false},
    };
    // Each row ticks and then unticks the same app. Unticking must leave the set empty even when
    // the tick before it was refused.
    for (const auto& row : rows) {
        auto selection = fresh(row.snapshot);
        selection.choose(row.app, true);
        EXPECT_EQ(selection.selected.contains(row.app), row.accepted) << row.name;
        selection.choose(row.app, false);
        EXPECT_TRUE(selection.selected.empty()) << row.name;
    }
}

TEST(SetupSelection, SubmitSendsTickedAppsInCatalogueOrder) {
    // The ticks come in reverse order, webkit first, yet the device hub is sent first. The order
    // therefore comes from the catalogue and not from the clicks.
    auto selection = fresh(snap(all, {}));
    selection.choose(SetupApp::webkit, true);
    selection.choose(SetupApp::deviceHub, true);
    EXPECT_EQ(submit(selection, snap(all, {})), (Ids{"com.apple.dt.Devices", "org.webkit.Playwright"}));
    EXPECT_EQ(selection.page, Page::result);
    EXPECT_EQ(selection.requested, (std::set<SetupApp>{SetupApp::deviceHub, SetupApp::webkit}));
    EXPECT_EQ(selection.pending(), (std::vector<SetupApp>{SetupApp::deviceHub, SetupApp::webkit}));

    // A second request adds to the first.
    selection.page = Page::chooser;
    // The first submit emptied the ticks, so only the simulator is sent now. pending() still lists
    // all three, because the requested set grows with each submit until a refresh trims it.
    selection.choose(SetupApp::simulator, true);
    EXPECT_EQ(submit(selection, snap(all, {})), (Ids{"com.apple.iphonesimulator"}));
    EXPECT_EQ(selection.pending(),
              (std::vector<SetupApp>{SetupApp::deviceHub, SetupApp::simulator, SetupApp::webkit}));
}

TEST(SetupSelection, SubmitThatHasNothingLeftToAskSendsNothing) {
    struct Row {
        const char* name;
        AccessSnapshot before;
        AccessSnapshot current;
    };
    const Row rows[] = {
        {"every ticked app gained access", snap(all, {}), snap(all, {SetupApp::webkit, SetupApp::chrome})},
        {"ticked apps uninstalled", snap(all, {}), snap({SetupApp::deviceHub}, {})},
        {"no longer targeted", snap(all, {}), snap(all, {}, false)},
    };
    for (const auto& row : rows) {
        auto selection = fresh(row.before);
        selection.choose(SetupApp::webkit, true);
        selection.choose(SetupApp::chrome, true);
        // The ticks were made on `before`, but submit decides on `current`. In each row no ticked
        // app can be asked for any more, so send must not run.
        EXPECT_FALSE(submit(selection, row.current)) << row.name;
        EXPECT_EQ(selection.page, Page::chooser) << row.name;
        EXPECT_TRUE(selection.requested.empty()) << row.name;
        // A submit that sends nothing still takes over the newer snapshot, so the chooser shows
        // the state that made it refuse.
        EXPECT_EQ(selection.snapshot, row.current) << row.name;
    }
    // Nothing ticked at all.
    auto selection = fresh(snap(all, {}));
    EXPECT_FALSE(submit(selection, snap(all, {})));
    EXPECT_EQ(selection.page, Page::chooser);
}

TEST(SetupSelection, RefreshTrimsBothSetsAndKeepsThePage) {
    auto selection = fresh(snap(all, {}));
    selection.choose(SetupApp::deviceHub, true);
    selection.choose(SetupApp::webkit, true);
    // Moves the device hub and webkit from ticked to requested. The ticks below then fill the
    // other set, so one refresh can be checked against both.
    ASSERT_TRUE(submit(selection, snap(all, {})));
    selection.choose(SetupApp::chrome, true); // ticking works on any page
    selection.choose(SetupApp::simulator, true);

    // webkit gains access, simulator disappears.
    selection.refresh(snap({SetupApp::deviceHub, SetupApp::chrome, SetupApp::webkit}, {SetupApp::webkit}));
    EXPECT_EQ(selection.page, Page::result);
    EXPECT_EQ(selection.requested, std::set<SetupApp>{SetupApp::deviceHub});
    EXPECT_EQ(selection.selected, std::set<SetupApp>{SetupApp::chrome});
    EXPECT_EQ(selection.pending(), std::vector<SetupApp>{SetupApp::deviceHub});
    EXPECT_EQ(selection.files(), std::vector<SetupApp>{SetupApp::deviceHub});

    // An untargeted snapshot empties selected but keeps what is still requested.
    selection.refresh(snap(all, {}, false));
    EXPECT_TRUE(selection.selected.empty());
    EXPECT_EQ(selection.requested, std::set<SetupApp>{SetupApp::deviceHub});

    // The device hub is uninstalled: nothing pending any more.
    selection.refresh(snap({SetupApp::chrome}, {}));
    EXPECT_TRUE(selection.requested.empty());
    EXPECT_TRUE(selection.pending().empty());
    EXPECT_EQ(selection.page, Page::result);
}

TEST(SetupSelection, FilesByPage) {
    // Chrome has access from the start, which leaves three apps without it, and only webkit of
    // those is requested. The files page lists all three, the other two pages just the requested
    // one.
    auto selection = fresh(snap(all, {SetupApp::chrome}));
    selection.choose(SetupApp::webkit, true);
    ASSERT_TRUE(submit(selection, snap(all, {SetupApp::chrome})));
    struct Row {
        Page page;
        std::vector<SetupApp> files;
    };
    const Row rows[] = {
        {Page::chooser, {SetupApp::webkit}},
        {Page::result, {SetupApp::webkit}},
        {Page::files, {SetupApp::deviceHub, SetupApp::simulator, SetupApp::webkit}},
    };
    for (const auto& row : rows) {
        selection.page = row.page;
        EXPECT_EQ(selection.files(), row.files) << static_cast<int>(row.page);
        // Unlike files(), pending() must not depend on the page.
        EXPECT_EQ(selection.pending(), std::vector<SetupApp>{SetupApp::webkit});
    }
}

TEST(SetupSelection, OnlyASendingSubmitMovesThePage) {
    struct Row {
        const char* name;
        std::function<void(SetupSelection&)> event;
        // False means the page stays where it was, whichever that is, and not that it returns to
        // the chooser.
        bool movesToResult;
    };
    const Row rows[] = {
        {"rescan that changed the snapshot",
         [](SetupSelection& s) {
             // Chrome gains access and two apps disappear, while the ticked webkit stays valid.
             // The snapshot differs from the old one, but the page must not react to that.
             s.refresh(snap({SetupApp::chrome, SetupApp::webkit}, {SetupApp::chrome}));
         },
         false},
        {"submit that sends", [](SetupSelection& s) { ASSERT_TRUE(submit(s, snap(all, {}))); }, true},
        {"submit with the ticked app allowed meanwhile",
         [](SetupSelection& s) { ASSERT_FALSE(submit(s, snap(all, {SetupApp::webkit}))); }, false},
    };
    for (Page start : {Page::chooser, Page::result, Page::files}) {
        for (const auto& row : rows) {
            // Events change the selection, so each of the nine combinations of page and event
            // starts from a new one.
            auto selection = fresh(snap(all, {}));
            selection.choose(SetupApp::webkit, true);
            // Set after the tick and right before the event, so only the event can be the cause of
            // a different page.
            selection.page = start;
            row.event(selection);
            EXPECT_EQ(selection.page, row.movesToResult ? Page::result : start)
                << row.name << " from page " << static_cast<int>(start);
        }
    }
}
