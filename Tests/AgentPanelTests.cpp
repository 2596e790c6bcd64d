// Real preview panels on the offscreen platform: window flags, frames, content and the registry driving them.
#include "Preview/AgentPanel.h"
#include "Preview/AgentPreview.h"
#include "Preview/AgentWindows.h"
#include "Qt/QtDisplaySource.h"
#include "Support/ScreenFixture.h"
#include "Widgets/ElidedLabel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace lumaro;
using lumaro::test::ScreenFixture;

namespace {

const std::string laptop = "37D8832A-2D66-02CA-B9F7-8F30A301B230";

AgentRequest textRequest(const std::string& title) {
    AgentRequest r;
    r.operation = AgentRequest::Operation::text;
    r.title = title;
    r.content = "Body";
    return r;
}

std::vector<AgentPanel*> panelsOnScreen() {
    std::vector<AgentPanel*> panels;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* panel = dynamic_cast<AgentPanel*>(widget); panel && panel->isVisible())
            panels.push_back(panel);
    return panels;
}

class AgentPanelTest : public testing::Test {
protected:
    ScreenFixture screens;
    QtDisplaySource displays{screens.file()};
};

} // namespace

TEST_F(AgentPanelTest, NeverTakesFocusAndLetsClicksThrough) {
    AgentPanel panel(displays, {100, 100, 520, 588});
    const Qt::WindowFlags flags = panel.windowFlags();
    for (Qt::WindowType flag : {Qt::Tool, Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint,
                                Qt::WindowDoesNotAcceptFocus, Qt::WindowTransparentForInput})
        EXPECT_TRUE(flags.testFlag(flag)) << flag;
    EXPECT_TRUE(panel.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(panel.ignoresMouse());
    EXPECT_EQ(panel.focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(panel.visible());

    panel.setContent(textRequest("T"), false);
    panel.orderFront();
    EXPECT_TRUE(panel.visible());
    // The offscreen platform activates every window it shows, so focus itself is a matter for a real X
    // server; here the native window must carry the flags that keep it from being focused or clicked.
    ASSERT_TRUE(panel.windowHandle());
    EXPECT_TRUE(panel.windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(panel.windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(panel.content()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(AgentPanelTest, FramesAreYUpAndPlacedTopLeft) {
    // Centred on the laptop panel's visible frame (0, 0, 1512, 949), y up; the screen is 982 high.
    AgentPanel panel(displays, {496, 180, 520, 588});
    EXPECT_EQ(panel.geometry(), QRect(496, 214, 520, 588));
    EXPECT_EQ(panel.frame(), (Rect{496, 180, 520, 588}));
    // On the monitor to the right, whose y-up frame starts at -98.
    panel.setFrame({2000, 0, 600, 400});
    EXPECT_EQ(panel.geometry(), QRect(2000, 582, 600, 400));
    EXPECT_EQ(panel.frame(), (Rect{2000, 0, 600, 400}));
}

TEST_F(AgentPanelTest, NewContentReplacesTheOldAsAWhole) {
    AgentPanel panel(displays, {100, 100, 520, 588});
    panel.setContent(textRequest("first"), false);
    const QPointer<QWidget> old = panel.content();
    panel.setContent(textRequest("second"), true);
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(panel.findChildren<AgentPreview*>().size(), 1);
    EXPECT_EQ(panel.findChild<ElidedLabel*>("title")->text(), "second");
    EXPECT_TRUE(static_cast<AgentPreview*>(panel.content())->german());
}

TEST_F(AgentPanelTest, TheRegistryShowsRealPanelsOnTheAiDisplay) {
    AgentWindows windows(displays);
    AgentRequest request = textRequest("<b>x</b>");
    request.session = Uuid::random();
    auto reply = windows.handle(request, laptop, false, false, false);
    EXPECT_EQ(reply["ok"], true);
    EXPECT_EQ(reply["display"], "eDP-1");
    EXPECT_EQ(reply["onTarget"], true);
    EXPECT_EQ(reply["nonActivating"], true);
    EXPECT_EQ(reply["visible"], true);
    const auto panels = panelsOnScreen();
    ASSERT_EQ(panels.size(), 1u);
    // The one slot on the laptop's visible frame (0, 0, 1512, 949).
    EXPECT_EQ(panels[0]->frame(), (Rect{186, 64, 1140, 820}));
    EXPECT_EQ(panels[0]->geometry(), QRect(186, 98, 1140, 820));
    EXPECT_EQ(panels[0]->findChild<ElidedLabel*>("title")->shownText(), "<b>x</b>");

    // In check mode the panel exists but nothing is shown.
    AgentRequest checked = textRequest("check");
    checked.session = Uuid::random();
    reply = windows.handle(checked, laptop, false, false, true);
    EXPECT_EQ(reply["mode"], "offscreen");
    EXPECT_EQ(reply["ownWindow"], true);
    EXPECT_EQ(reply["visible"], false);
    EXPECT_EQ(panelsOnScreen().size(), 1u);

    windows.reset();
    EXPECT_TRUE(panelsOnScreen().empty());
}

TEST_F(AgentPanelTest, AClosedPanelIsKeptHiddenWithoutContentForAWhileThenGoes) {
    AgentPanel::Factory factory(displays);
    std::unique_ptr<PreviewPanel> panel = factory.make({100, 100, 520, 588});
    auto* made = static_cast<AgentPanel*>(panel.get());
    panel->setContent(textRequest("T"), false);
    panel->orderFront();
    const QPointer<QWidget> content = made->content();
    factory.park(std::move(panel));
    EXPECT_TRUE(content.isNull());
    EXPECT_TRUE(panelsOnScreen().empty());

    // The next preview gets it back, at its own frame.
    panel = factory.make({2000, 0, 600, 400});
    EXPECT_EQ(panel.get(), made);
    EXPECT_EQ(panel->frame(), (Rect{2000, 0, 600, 400}));
    EXPECT_FALSE(panel->visible());

    const QPointer<QWidget> kept = made;
    factory.park(std::move(panel));
    EXPECT_FALSE(kept.isNull());
    QTest::qWait(std::chrono::milliseconds(AgentPanel::Factory::hold).count() + 500);
    EXPECT_TRUE(kept.isNull());
    EXPECT_NE(factory.make({100, 100, 520, 588}).get(), nullptr);
}
