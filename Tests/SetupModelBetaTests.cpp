// The setup model against fake agent CLIs: states of both CLIs, connect and disconnect, one run at a time.
#include "AgentCliFolders.h"
#include "Fakes/FakeAgentCli.h"
#include "Fakes/FakeMainLoop.h"
#include "Setup/SetupModelBeta.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <new>
#include <unistd.h>

using namespace lumaro;
using Agent = Registration::Agent;
using State = Registration::State;

namespace {

// The fixture wires one model to a fake loop and fake CLIs. The model is declared last, so it is
// destroyed first, while the loop it refers to and the CLIs its callback reads are still alive. A
// test calls configure, then settle, and reads the states after that.
class SetupModelBetaTest : public testing::Test {
protected:
    test::FakeAgentCli cli;
    test::FakeMainLoop loop;
    SetupModelBeta model{loop, [this] { return cli.registration(); }};

    /// Runs the main loop until the model's run has published its states.
    bool settle() {
        // The same condition serves as the loop's quiet predicate and as the end of runUntil.
        // Callers assert the result, so a run that does not finish fails the test there.
        loop.quiet = [this] { return !model.working; };
        return loop.runUntil([this] { return !model.working; });
    }
};

// An empty agent set asks for a check without a connect. The signal count is taken twice: 1 right
// after configure, for the start of work, and 2 after settle, so the states and the cleared
// working flag share a single signal.
TEST_F(SetupModelBetaTest, AFirstCheckReadsBothClisAndChangesNothing) {
    EXPECT_TRUE(model.states.empty()) << "no state before the first run";
    QSignalSpy changes(&model, &SetupModelBeta::changed);
    model.configure({}, true);
    EXPECT_TRUE(model.working);
    EXPECT_EQ(changes.count(), 1);
    ASSERT_TRUE(settle());
    EXPECT_EQ(model.states,
              (std::map<Agent, State>{{Agent::codex, State::ready}, {Agent::claude, State::ready}}));
    EXPECT_EQ(changes.count(), 2) << "the states and the end of the run arrive together";
    EXPECT_EQ(cli.calls("codex"), std::vector<std::vector<std::string>>{test::FakeAgentCli::codexGet()});
    EXPECT_TRUE(cli.calls("claude").empty()) << "claude's state comes from its configuration file";
}

// Three runs on one model: connect codex, connect claude, disconnect both. After each, both states
// are checked, so a run for one agent must leave the other's state correct.
TEST_F(SetupModelBetaTest, ConnectingOneAgentReadsTheOtherInTheSameRun) {
    model.configure({Agent::codex}, true);
    ASSERT_TRUE(settle());
    EXPECT_EQ(model.states.at(Agent::codex), State::connected);
    EXPECT_EQ(model.states.at(Agent::claude), State::ready);
    const auto calls = cli.calls("codex");
    ASSERT_FALSE(calls.empty());
    // The add is searched for among all codex calls because codex is also asked for its state
    // through its CLI. Claude's state comes from a file, so further down its add and remove can be
    // expected as the very last call.
    EXPECT_NE(std::ranges::find(calls, std::vector<std::string>{"mcp", "add", "lumaro", "--",
                                                                cli.helper().string(), "--agent", "codex"}),
              calls.end());

    model.configure({Agent::claude}, true);
    ASSERT_TRUE(settle());
    EXPECT_EQ(model.states.at(Agent::claude), State::connected);
    EXPECT_EQ(model.states.at(Agent::codex), State::connected);
    EXPECT_EQ(cli.calls("claude").back(),
              (std::vector<std::string>{"mcp", "add", "--scope", "user", "lumaro", "--",
                                        cli.helper().string(), "--agent", "claude-code"}));

    model.configure({Agent::codex, Agent::claude}, false);
    ASSERT_TRUE(settle());
    EXPECT_EQ(model.states,
              (std::map<Agent, State>{{Agent::codex, State::ready}, {Agent::claude, State::ready}}));
    EXPECT_EQ(cli.calls("claude").back(),
              (std::vector<std::string>{"mcp", "remove", "--scope", "user", "lumaro"}));
    const auto codexCalls = cli.calls("codex");
    EXPECT_NE(std::ranges::find(codexCalls, std::vector<std::string>{"mcp", "remove", "lumaro"}),
              codexCalls.end());
}

TEST_F(SetupModelBetaTest, AConfigureDuringARunIsDropped) {
    model.configure({}, true);
    // The loop has not turned since the first configure, so working is still true here. One codex
    // call at the end, the state query, shows that the second request neither ran nor waited its
    // turn.
    model.configure({Agent::codex}, true);
    ASSERT_TRUE(settle());
    EXPECT_EQ(model.states.at(Agent::codex), State::ready) << "the connect was not queued";
    EXPECT_EQ(cli.calls("codex").size(), 1u);
}

TEST_F(SetupModelBetaTest, LaterRunsKeepThePreviousStatesVisibleUntilTheyFinish) {
    model.configure({}, true);
    ASSERT_TRUE(settle());
    // With the program gone, a new check must end in missing. Until settle lets the result in, the
    // old ready stays readable, so a reader of the states finds no gap during a run.
    std::filesystem::remove(cli.bin() / "codex");
    model.configure({}, true);
    EXPECT_EQ(model.states.at(Agent::codex), State::ready);
    ASSERT_TRUE(settle());
    EXPECT_EQ(model.states.at(Agent::codex), State::missing);
}

TEST_F(SetupModelBetaTest, AModelGoneBeforeItsRunEndsIsNeverTouched) {
    // The model lives in storage of the test's own, so its memory can be watched after it is gone.
    alignas(SetupModelBeta) std::array<std::byte, sizeof(SetupModelBeta)> storage{};
    auto* gone = new (storage.data()) SetupModelBeta(loop, [this] { return cli.registration(); });
    gone->configure({}, true);
    gone->~SetupModelBeta(); // waits for the worker; its result is dropped
    // The fixture's own model was not configured here, so the one posted entry belongs to the
    // destroyed model.
    ASSERT_EQ(loop.posted(), 1u) << "the run's result waits for the loop";
    constexpr std::byte scrap{0x5a};
    storage.fill(scrap);
    // Running the loop delivers the late result after the storage was overwritten. A write into
    // the old object that changes a byte from 0x5a would show in the check below.
    loop.runFor(1);
    EXPECT_EQ(loop.posted(), 0u);
    EXPECT_TRUE(std::ranges::all_of(storage, [](std::byte b) { return b == scrap; }))
        << "the dropped result wrote into the gone model";
}

TEST_F(SetupModelBetaTest, GoingAwayDuringAHangingCliEndsItAtOnce) {
    // A codex that never answers and ignores the terminate request.
    const auto pidFile = cli.root() / "codex.pid";
    test::writeScript(cli.bin() / "codex",
                      "trap '' TERM; echo $$ > '" + pidFile.string() + "'; while :; do sleep 1; done\n");
    auto quitting = std::make_unique<SetupModelBeta>(loop, [this] { return cli.registration(); });
    quitting->configure({}, true);
    // Waits up to 1000 times 10 ms, about 10 seconds, for the script to write its process id.
    // Destroying the model earlier could miss the case of a CLI already running.
    for (int i = 0; i < 1000 && test::readText(pidFile).empty(); ++i)
        ::usleep(10000);
    ASSERT_FALSE(test::readText(pidFile).empty()) << "the CLI runs";
    const pid_t codex = std::stoi(test::readText(pidFile));
    const auto start = std::chrono::steady_clock::now();
    quitting.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    // Signal 0 delivers nothing and just tests whether the process id exists. A zombie would still
    // answer with 0, so a failure here means the process was also reaped.
    EXPECT_NE(::kill(codex, 0), 0) << "the CLI has been ended and reaped";
}

TEST(SetupModelBetaPathsTest, TheStandardRegistrationUsesOurHomeAndEnvironment) {
    test::TempDir home;
    test::ScopedEnv env{"HOME", home.path().string()};
    // A variable made up for this test shows that the registration's environment is taken from the
    // running process.
    test::ScopedEnv marker{"LUMARO_MARKER", "42"};
    const Registration r = SetupModelBeta::standard();
    EXPECT_EQ(r.home, home.path());
    EXPECT_EQ(r.paths, AgentCliFolders::list(home.path(), r.environment));
    EXPECT_EQ(r.environment.at("LUMARO_MARKER"), "42");
    EXPECT_EQ(r.helper.filename(), "LumaroMCP");
    EXPECT_EQ(r.helper.parent_path().filename(), "Helpers");
    EXPECT_NE(r.runner, nullptr);
}

} // namespace
