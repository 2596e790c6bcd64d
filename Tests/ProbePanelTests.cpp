// The probe panel on Qt's offscreen platform: its page loads, fills one row by the page's own script,
// tells a thrown script error from a false answer, and survives being closed with a script in flight.
#include "SelfTest/ProbePanel.h"

#include "Fakes/FakeDisplaySource.h"
#include "Theme/TokensColors.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <signal.h>

#include <memory>
#include <optional>
#include <regex>

using namespace lumaro;
using lumaro::test::FakeDisplaySource;

namespace {

// Drives a real ProbePanel and its web page from a test without a window system. The panel answers
// through coroutine tasks, and those finish only while Qt's event loop runs, so the helpers pump
// the loop until an answer or a deadline comes. Tests that use the page first wait until it has
// loaded; then they let the panel run its script and read the page back on a separate way,
// directly through the browser view. An answer has three outcomes that must stay apart: true,
// false and failed with an error text.
const ScreenInfo screen{"eDP-1", {0, 0, 1512, 982}, {0, 0, 1512, 949}, "AI-1", true, false};
// Lies wholly on the screen above: centred across it, as (1512 - 520) / 2 = 496, and 180 + 588 =
// 768 is within the visible 949.
const Rect rect{496, 180, 520, 588};

/// Runs the task on the event loop until it answers (at most 10 s).
std::optional<ProbeAnswer> await(QCoro::Task<ProbeAnswer> task) {
    // Shared and not a local variable: after the deadline this function returns, while the
    // coroutine may still finish later and write its answer.
    auto out = std::make_shared<std::optional<ProbeAnswer>>();
    // Captures nothing and takes everything as parameters. Parameters are copied into the
    // coroutine's frame, whereas captures would stay in the lambda, which is gone once this
    // function has returned.
    auto body = [](QCoro::Task<ProbeAnswer> t,
                   std::shared_ptr<std::optional<ProbeAnswer>> into) -> QCoro::Task<> {
        const ProbeAnswer answer = co_await t;
        *into = answer;
    };
    // The body runs up to its first wait right away; the loop below delivers the rest.
    auto running = body(std::move(task), out);
    const QDeadlineTimer deadline(10000);
    while (!*out && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Empty if the deadline passed, which callers must tell apart from an answer that reports a
    // failure.
    return *out;
}

/// The value text of a script run in the page, or nothing.
std::optional<QString> evaluate(ProbePanel& panel, const QString& script) {
    // Shared for the same reason as in await: the callback may come after the deadline.
    auto out = std::make_shared<std::optional<QString>>();
    // A result without a text form, such as undefined, gives an empty string and not an empty
    // optional.
    panel.browser()->page()->runJavaScript(script, [out](const QVariant& v) { *out = v.toString(); });
    const QDeadlineTimer deadline(10000);
    while (!*out && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return *out;
}

// Asks ready() again and again, since it tells the state at that moment and does not wait for the
// page. A false answer means still loading and leads to another round; a failure or no answer at
// all ends the wait.
bool loaded(ProbePanel& panel) {
    // Looked at only between questions, so an unanswered one can add up to the 10 s of await.
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        const auto answer = await(panel.ready());
        if (!answer || answer->failed())
            return false;
        if (answer->value)
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return false;
}

class ProbePanelTest : public testing::Test {
protected:
    // Declared in the fixture so that it outlives the panel, which each test creates in its own
    // body.
    FakeDisplaySource displays{{screen}};
};

TEST_F(ProbePanelTest, ReadyOnlyOnceThePageHasLoaded) {
    ProbePanel panel(rect, false, displays);
    const auto first = await(panel.ready());
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->failed());
    // Not loaded yet is an answer of false without an error, which is what loaded() relies on to
    // keep asking.
    EXPECT_FALSE(first->value) << "still loading right after it was made";
    EXPECT_TRUE(loaded(panel));
    EXPECT_FALSE(panel.isVisible()) << "loading does not show the panel";
}

TEST_F(ProbePanelTest, AddingRowThreeChangesOnlyRowThreeAndTheCounter) {
    ProbePanel panel(rect, false, displays);
    ASSERT_TRUE(loaded(panel));
    const auto added = await(panel.add(3));
    ASSERT_TRUE(added);
    EXPECT_EQ(*added, ProbeAnswer::answer(true));
    // Takes number and bar width of every row and then the counter, so a change to a wrong row
    // shows up as well.
    const auto state = evaluate(
        panel,
        "JSON.stringify([...document.querySelectorAll('.row')].map(r => r.querySelector('b').textContent + "
        "'|' + r.querySelector('i').style.width).concat([document.getElementById('count').textContent]))");
    ASSERT_TRUE(state);
    // Row 3 shows 3 × 17 = 51 and a bar of 3 / 8 = 37.5%. The other rows keep the dash and have no
    // width set, hence nothing after the bar sign.
    EXPECT_EQ(state->toStdString(), R"(["–|","–|","51|37.5%","–|","–|","–|","–|","–|","3 / 8"])");

    const auto last = await(panel.add(8));
    ASSERT_TRUE(last);
    EXPECT_TRUE(last->value);
    // Index 7 is the eighth row, whose bar is full: 8 / 8 = 100%.
    EXPECT_EQ(evaluate(panel, "document.querySelectorAll('.row')[7].querySelector('i').style.width"),
              QString("100%"));
}

TEST_F(ProbePanelTest, AThrownScriptErrorIsAFailureNotAFalseAnswer) {
    ProbePanel panel(rect, false, displays);
    ASSERT_TRUE(loaded(panel));
    // There is no ninth row: the page's script throws.
    const auto answer = await(panel.add(9));
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->failed());
    // The error carries the script's own exception text, not just the fact that it failed.
    EXPECT_NE(answer->error.find("TypeError"), std::string::npos) << answer->error;
}

TEST_F(ProbePanelTest, AScriptInFlightWhenThePanelGoesEndsAsAFailure) {
    auto panel = std::make_unique<ProbePanel>(rect, false, displays);
    ASSERT_TRUE(loaded(*panel));
    // Started but not awaited, so the script is still open when the panel is destroyed in the next
    // step.
    auto pending = panel->add(1);
    panel.reset();
    // The task must be answered although its panel is gone; otherwise this would run into the
    // deadline and return nothing.
    const auto answer = await(std::move(pending));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->error, "The probe page closed.");
}

TEST_F(ProbePanelTest, APageWhoseProcessIsKilledFailsTheScriptInFlightAndEveryLaterOne) {
    ProbePanel panel(rect, false, displays);
    ASSERT_TRUE(loaded(panel));
    EXPECT_EQ(panel.failure(), "");
    const qint64 renderer = panel.browser()->page()->renderProcessPid();
    // Needed before the kill below: pid 0 would send SIGKILL to the test's own process group.
    ASSERT_GT(renderer, 0);
    // Sent to a process that is already gone: its answer never comes.
    ASSERT_EQ(::kill(static_cast<pid_t>(renderer), SIGKILL), 0);
    auto pending = panel.add(2);
    const auto inFlight = await(std::move(pending));
    ASSERT_TRUE(inFlight) << "the script in flight was never answered";
    EXPECT_EQ(inFlight->error, "The probe page's process ended.");
    // The failure stays with the panel, so the later question is answered with an error too
    // instead of waiting for a process that is gone.
    EXPECT_EQ(panel.failure(), "The probe page's process ended.");
    const auto later = await(panel.ready());
    ASSERT_TRUE(later);
    EXPECT_TRUE(later->failed());
}

// Whether it ever becomes key is a question for a real window system (ProbePanelX11Tests).
TEST_F(ProbePanelTest, ClickThroughOffTheRecordAndWhereItWasPut) {
    ProbePanel panel(rect, true, displays);
    EXPECT_TRUE(panel.ignoresMouse());
    EXPECT_TRUE(panel.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(panel.browser()->page()->profile()->isOffTheRecord());
    EXPECT_EQ(panel.frame(), rect);
    // Available before the panel is first shown.
    EXPECT_GE(panel.windowNumber(), 1);
    panel.orderFront();
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel.isVisible());
    panel.close();
    EXPECT_FALSE(panel.isVisible());
}

// Checks the page as plain text, without a browser, for each language.
TEST(ProbePage, SelfContainedInBothLanguages) {
    for (const bool german : {false, true}) {
        const std::string page = ProbePanel::page(german);
        EXPECT_NE(page.find(german ? "<html lang=\"de\">" : "<html lang=\"en\">"), std::string::npos);
        EXPECT_NE(page.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
                            "style-src 'unsafe-inline'\">"),
                  std::string::npos);
        // No script and nothing from outside: the page is the whole test object.
        for (const char* banned : {"<script", "src=", "href", "url(", "http:", "https:", "@import"})
            EXPECT_EQ(page.find(banned), std::string::npos) << banned;
        EXPECT_NE(page.find(german ? "Tabelle ausfüllen" : "Fill the table"), std::string::npos);
        EXPECT_NE(page.find(german ? "Lumaro <span>Lokale WebKit-Probe</span>"
                                   : "Lumaro <span>Local WebKit test</span>"),
                  std::string::npos);
        EXPECT_NE(page.find(german ? "Du kannst weiterschreiben." : "You can keep typing."),
                  std::string::npos);
        EXPECT_NE(page.find("<strong id=\"count\">0 / 8</strong>"), std::string::npos);
        // A row before it is filled: its factor from 1 to 8, an empty bar and a dash in place of
        // the product.
        const std::regex row("<div class=\"row\"><span>([1-8]) × 17</span><em><i></i></em><b>–</b></div>");
        // The distance between the two iterators is the number of matches, so a missing row or one
        // that is already filled changes it.
        EXPECT_EQ(std::distance(std::sregex_iterator(page.begin(), page.end(), row), std::sregex_iterator()),
                  8);
    }
    EXPECT_EQ(ProbePanel::hex(TokensColors::accent), "#0e6b66");
    EXPECT_EQ(ProbePanel::hex(TokensColors::ground), "#f4f6f5");
    // Components run from 0 to 1, so a blue of 1 becomes ff. The fourth one does not appear in the
    // six digits.
    EXPECT_EQ(ProbePanel::hex({0, 0, 1, 1}), "#0000ff");
}

} // namespace
