// The in-memory desktop behaves like the real services where tests depend on it.
#include "Fakes/FakeDesktop.h"
#include "ServerWindow.h"

#include <gtest/gtest.h>

namespace lumaro {
namespace {

// Sets up a fresh desktop for each test, so windows moved or failures injected in one test don't
// reach the next. Process 4 is a registered application with an ordinary, a minimised and an
// inaccessible window; process 9 has only a dialog and no application entry. Tests address them
// through the two elements below, which name their target by process and window number and so can
// exist before SetUp adds anything.
class FakeDesktopTest : public testing::Test {
protected:
    void SetUp() override {
        desktop.addApp(
            {.pid = 4, .name = "Simulator", .bundle = "com.apple.iphonesimulator", .regular = true});
        desktop.add({.pid = 4, .number = 40, .frame = {10, 20, 400, 300}, .title = "Phone"});
        desktop.add({.pid = 4, .number = 41, .frame = {0, 0, 200, 150}, .title = "Tray", .minimized = true});
        desktop.add({.pid = 4, .number = 42, .frame = {0, 0, 30, 30}, .accessible = false});
        desktop.add(
            {.pid = 9, .number = 90, .frame = {500, 0, 300, 300}, .subrole = "AXDialog", .modal = true});
    }

    const AccessElement app = AccessElement::application(4);
    const AccessElement phone{4, 40, 0};
    FakeDesktop desktop;
};

TEST_F(FakeDesktopTest, ApplicationListsItsAccessibleWindowsFrontToBack) {
    // Without this the order would be that of adding, 40 before 41. Raising puts the minimised
    // window in front, so the main window can't simply be the first one listed. Window 42 is
    // missing from the list because it is not accessible.
    desktop.raise(41);
    const auto windows = desktop.read(app, AccessAttribute::windows);
    ASSERT_TRUE(windows);
    // std::get throws when the value holds another type, so this checks the type of the answer as
    // well.
    EXPECT_EQ(std::get<std::vector<AccessElement>>(*windows),
              (std::vector<AccessElement>{{4, 41, 0}, {4, 40, 0}}));
    const auto main = desktop.read(app, AccessAttribute::mainWindow);
    ASSERT_TRUE(main);
    EXPECT_EQ(std::get<AccessElement>(*main), phone) << "a minimised window is never the main window";
}

TEST_F(FakeDesktopTest, WindowAttributesAndSourcesAgree) {
    const AccessElement dialog{9, 90, 0};
    EXPECT_EQ(std::get<std::string>(*desktop.read(phone, AccessAttribute::role)), "AXWindow");
    EXPECT_EQ(std::get<std::string>(*desktop.read(phone, AccessAttribute::subrole)), "AXStandardWindow");
    EXPECT_EQ(std::get<std::string>(*desktop.read(dialog, AccessAttribute::subrole)), "AXDialog");
    EXPECT_TRUE(std::get<bool>(*desktop.read(dialog, AccessAttribute::modal)));
    EXPECT_EQ(std::get<std::string>(*desktop.read(phone, AccessAttribute::title)), "Phone");
    EXPECT_EQ(std::get<Point>(*desktop.read(phone, AccessAttribute::position)), (Point{10, 20}));
    EXPECT_EQ(std::get<Size>(*desktop.read(phone, AccessAttribute::size)), (Size{400, 300}));

    // Sets a frame for accessibility reads alone: they now give x 10.25, while the window's own
    // frame stays at 10. Tests can thus let the two sources disagree by a fraction.
    desktop.update(40, [](FakeWindow& w) { w.accessFrame = Rect{10.25, 20, 399.5, 300}; });
    EXPECT_EQ(std::get<Point>(*desktop.read(phone, AccessAttribute::position)), (Point{10.25, 20}));
    EXPECT_EQ(desktop.window(40)->frame, (Rect{10, 20, 400, 300}));
}

TEST_F(FakeDesktopTest, WritesMoveTheWindowForBothSources) {
    // A write returns an optional error, so an empty result means success.
    ASSERT_FALSE(desktop.write(phone, AccessAttribute::position, Point{1930, 40}));
    ASSERT_FALSE(desktop.write(phone, AccessAttribute::size, Size{300, 200}));
    const auto list = ServerWindow::list(desktop);
    ASSERT_TRUE(list);
    // Window 40 was added first and nothing was raised, so it leads the list.
    EXPECT_EQ(list->front().frame, (Rect{1930, 40, 300, 200}));
    EXPECT_EQ(std::get<Point>(*desktop.read(phone, AccessAttribute::position)), (Point{1930, 40}));

    const auto calls = desktop.calls();
    // Reads are recorded too, so there may be more than the two writes. Those were made first and
    // hold the first two places.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0].attribute, AccessAttribute::position) << "writes are recorded in order";
    EXPECT_EQ(calls[1].attribute, AccessAttribute::size);
    EXPECT_EQ(calls[1].value, AccessValue(Size{300, 200}));
}

TEST_F(FakeDesktopTest, FailuresOnDemand) {
    using Kind = AccessError::Kind;
    // The lambdas in the table capture this by reference, so it has to outlive the loop that runs
    // them.
    const AccessError late{Kind::cannotComplete, "late"};
    struct Case {
        const char* name;
        std::function<void(FakeDesktop&)> arrange;
        AccessElement element;
        AccessAttribute attribute;
        Kind expected;
    };
    // Each case has a single cause for its failure. In WindowOfAnotherProcess, for instance,
    // window 40 exists but belongs to process 4, so asking for it under process 9 must fail like a
    // window that is gone.
    const Case cases[] = {
        {"GoneWindow",
         [](FakeDesktop& d) { d.remove(40); },
         {4, 40, 0},
         AccessAttribute::title,
         Kind::invalidElement},
        {"HiddenFromAccessibility",
         [](FakeDesktop&) {},
         {4, 42, 0},
         AccessAttribute::title,
         Kind::invalidElement},
        {"WindowOfAnotherProcess",
         [](FakeDesktop&) {},
         {9, 40, 0},
         AccessAttribute::title,
         Kind::invalidElement},
        {"UnknownApplication", [](FakeDesktop&) {}, AccessElement::application(77), AccessAttribute::windows,
         Kind::invalidElement},
        {"WindowAttributeOfApplication", [](FakeDesktop&) {}, AccessElement::application(4),
         AccessAttribute::title, Kind::attributeUnsupported},
        {"ApplicationAttributeOfWindow",
         [](FakeDesktop&) {},
         {4, 40, 0},
         AccessAttribute::windows,
         Kind::attributeUnsupported},
        {"NoMainWindow", [](FakeDesktop& d) { d.update(40, [](FakeWindow& w) { w.minimized = true; }); },
         AccessElement::application(4), AccessAttribute::mainWindow, Kind::noValue},
        {"InjectedForOneAttribute",
         [&](FakeDesktop& d) {
             // Naming an attribute limits the failure to it; std::nullopt, as in the next case,
             // covers reads of the element whatever the attribute.
             d.failRead({4, 40, 0}, AccessAttribute::title, late);
         },
         {4, 40, 0},
         AccessAttribute::title,
         Kind::cannotComplete},
        {"InjectedForEveryAttribute",
         [&](FakeDesktop& d) { d.failRead(AccessElement::application(4), std::nullopt, late); },
         AccessElement::application(4), AccessAttribute::windows, Kind::cannotComplete},
        {"Unresponsive",
         [](FakeDesktop& d) { d.setUnresponsive(4, true); },
         {4, 40, 0},
         AccessAttribute::position,
         Kind::cannotComplete},
    };
    for (const Case& c : cases) {
        // A new desktop for each case, since `arrange` may remove windows or leave failures
        // behind. The fixture's own desktop stays untouched for the check after the loop.
        FakeDesktop d;
        d.addApp({.pid = 4, .name = "Simulator"});
        d.add({.pid = 4, .number = 40, .frame = {10, 20, 400, 300}});
        d.add({.pid = 4, .number = 42, .frame = {0, 0, 30, 30}, .accessible = false});
        c.arrange(d);
        const auto result = d.read(c.element, c.attribute);
        // error() may only be asked for when there is no value, so this has to stop the test
        // first.
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error().kind, c.expected) << c.name;
    }
    // Failures are injected per attribute: the others still read.
    desktop.failRead(phone, AccessAttribute::title, late);
    EXPECT_TRUE(desktop.read(phone, AccessAttribute::position));
}

TEST_F(FakeDesktopTest, WriteFailuresApplyOrNot) {
    const AccessError late{AccessError::Kind::cannotComplete, "late"};
    // The last argument says whether the write takes effect despite the error. With false x stays
    // 10; with true, below, the caller gets the same error but x becomes 5.
    desktop.failWrite(40, AccessAttribute::position, late, false);
    EXPECT_EQ(desktop.write(phone, AccessAttribute::position, Point{5, 5}), late);
    EXPECT_EQ(desktop.find(40)->frame.x, 10) << "a write that failed without effect changes nothing";

    desktop.failWrite(40, AccessAttribute::position, late, true);
    EXPECT_EQ(desktop.write(phone, AccessAttribute::position, Point{5, 5}), late);
    EXPECT_EQ(desktop.find(40)->frame.x, 5) << "the answer came late but the move happened";

    // The flag governs both the query and the write: settable answers false, and a write of the
    // right type is refused.
    desktop.update(40, [](FakeWindow& w) { w.sizeSettable = false; });
    EXPECT_FALSE(*desktop.settable(phone, AccessAttribute::size));
    const auto refused = desktop.write(phone, AccessAttribute::size, Size{10, 10});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind, AccessError::Kind::illegalArgument);
    // Position can still be set here, so the refusal comes from the type alone: a Size where a
    // Point belongs.
    const auto wrongType = desktop.write(phone, AccessAttribute::position, Size{1, 1});
    ASSERT_TRUE(wrongType);
    EXPECT_EQ(wrongType->kind, AccessError::Kind::illegalArgument);
}

TEST_F(FakeDesktopTest, RecordsTheTimeOutOfEveryCall) {
    (void)desktop.read(app.withTimeout(0.18), AccessAttribute::windows);
    (void)desktop.settable(phone.withTimeout(0.12), AccessAttribute::position);
    // The settable query is recorded like a read, each with the time-out its element carried.
    const auto calls = desktop.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, FakeDesktop::Call::Kind::read);
    EXPECT_EQ(calls[0].element.timeout, 0.18);
    EXPECT_EQ(calls[1].kind, FakeDesktop::Call::Kind::settable);
    EXPECT_EQ(calls[1].element.timeout, 0.12);
    // Equality ignores the time-out, so an element read with one still matches the plain element
    // in expectations.
    EXPECT_EQ(phone.withTimeout(0.12), phone) << "the time-out is no part of the element's identity";
}

TEST_F(FakeDesktopTest, ActivationNotifiesAndMarksTheActiveApp) {
    std::vector<std::optional<int32_t>> seen;
    const int token = desktop.subscribe([&](std::optional<int32_t> pid) { seen.push_back(pid); });
    desktop.activate(4);
    // Activating the active app again is no change, so 4 appears only once in `seen`.
    desktop.activate(4);
    EXPECT_EQ(desktop.frontmost(), 4);
    EXPECT_TRUE(desktop.app(4)->active);
    // No app in front is a state of its own: subscribers receive std::nullopt, and app 4 loses its
    // active mark.
    desktop.activate(std::nullopt);
    EXPECT_FALSE(desktop.app(4)->active);
    desktop.unsubscribe(token);
    // This is a real change, but it comes after unsubscribing and must not reach `seen`.
    desktop.activate(9);
    EXPECT_EQ(seen, (std::vector<std::optional<int32_t>>{4, std::nullopt}))
        << "only changes, only while subscribed";
}

TEST_F(FakeDesktopTest, ListHookMayChangeTheDesktop) {
    int reads = 0;
    // The hook runs once for each window list and before the list is put together: the third call
    // moves the window, and the third list already shows x 2000. It may update the desktop from
    // inside the call, which lets a test move a window between two reads.
    desktop.onServerList([&] {
        if (++reads == 3)
            desktop.update(40, [](FakeWindow& w) { w.frame.x = 2000; });
    });
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(ServerWindow::list(desktop)->front().frame.x, 10);
    EXPECT_EQ(ServerWindow::list(desktop)->front().frame.x, 2000);
}

} // namespace
} // namespace lumaro
